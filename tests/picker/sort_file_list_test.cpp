/*
 * Sorts lists of names through the picker and compares the outcome with a plain exchange sort kept
 * here as the reference. The helper sorted() loads the names into a fake picker, runs the real
 * sort and checks the message box on the way, while less() defines the expected order. The fast
 * row exchange is also held against its one-by-one form on bare numbers. The random generators
 * have fixed seeds, so a failure can be repeated.
 */
#include "picker/sort_file_list.h"

#include <gtest/gtest.h>

#include <random>

#include "picker/exchange_row.h"
#include "picker/fake_picker.h"

namespace movirak {
namespace {

using testing::FakePicker;

std::vector<std::string> sorted(const std::vector<std::string>& names) {
  FakePicker fake;
  fake.picker.state.count = static_cast<int>(names.size());
  std::copy(names.begin(), names.end(), fake.picker.state.fileList.begin() + 1);
  sortFileList(fake.picker);
  EXPECT_EQ(testing::rowText(fake.console, 21).substr(23, 32), "\xba Sorting Files....Please Wait \xba");
  EXPECT_EQ(fake.output.presents, 1) << "the box is shown before the sort runs";
  const auto& list = fake.picker.state.fileList;
  EXPECT_TRUE(list[0].empty());
  // Names fill the list from entry 1, so a full list of 999 reads entry 1000 here and the array
  // must reach that far.
  EXPECT_TRUE(list[names.size() + 1].empty()) << "nothing past count is touched";
  return {list.begin() + 1, list.begin() + 1 + static_cast<long>(names.size())};
}

// Byte by byte by unsigned code; a proper prefix is less.
bool less(const std::string& a, const std::string& b) {
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    // Plain char may be signed; without the casts 0xE9 would then be negative and come before 'Z'
    // instead of after 'z'.
    if (a[k] != b[k]) return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
  }
  return a.size() < b.size();
}

// The exchange sort written out plainly, as the reference.
std::vector<std::string> reference(std::vector<std::string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Starting j at 0 rather than i + 1 is what makes this ascending: after pass i the first i + 1
    // names are in order, the largest last. {C, A, B} becomes {A, C, B} in pass 1 and {A, B, C} in
    // pass 2.
    for (std::size_t j = 0; j < names.size(); ++j) {
      if (less(names[i], names[j])) std::swap(names[i], names[j]);
    }
  }
  return names;
}

TEST(SortFileList, MatchesTheExchangeSortOnRandomLists) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> names(std::uniform_int_distribution<std::size_t>(0, 60)(random));
    for (auto& name : names) {
      name.resize(std::uniform_int_distribution<std::size_t>(0, 8)(random));
      for (char& c : name) c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
      if (round % 2) {
        // Few distinct letters: many equal names and shared prefixes.
        for (char& c : name) c = static_cast<char>('A' + static_cast<unsigned char>(c) % 4);
      }
    }
    const std::vector<std::string> got = sorted(names);
    EXPECT_EQ(got, reference(names));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), less));
  }
}

// Eight at a time, each block's carry, and the tail: every length around a
// block's edge, runs that rise, fall and repeat.
TEST(SortFileList, FastExchangeRowMakesTheSameExchangesAsOneByOne) {
  std::mt19937 random(3);
  for (std::size_t n = 0; n <= 40; ++n) {
    for (int round = 0; round < 30; ++round) {
      // Ranks of 0 to 3 give many ties; 0 to 998 is one rank for each name of a full list. The
      // cycles of 3 and 5 share no factor, so both ranges meet rising, falling and unsorted rows
      // within 15 rounds.
      const int largest = round % 3 == 0 ? 3 : 998;
      std::uniform_int_distribution<int> rank(0, largest);
      std::vector<std::int16_t> values(n);
      for (auto& v : values) v = static_cast<std::int16_t>(rank(random));
      if (round % 5 == 1) std::sort(values.begin(), values.end());
      if (round % 5 == 2) std::sort(values.rbegin(), values.rend());
      // Both functions work on their row in place, so the copy is taken before either runs.
      std::vector<std::int16_t> expected = values;
      const auto running = static_cast<std::int16_t>(rank(random));
      EXPECT_EQ(exchangeRow(running, values.data(), n), exchangeRowOneByOne(running, expected.data(), n)) << n;
      EXPECT_EQ(values, expected) << n;
    }
  }
}

TEST(SortFileList, AFullListMatchesTheExchangeSort) {
  std::mt19937 random(11);
  std::vector<std::string> names(999);
  for (auto& name : names) {
    name.resize(std::uniform_int_distribution<std::size_t>(1, 8)(random));
    for (char& c : name) c = static_cast<char>(std::uniform_int_distribution<int>('0', 'Z')(random));
  }
  names[500] = names[20];  // a name twice
  EXPECT_EQ(sorted(names), reference(names));
}

TEST(SortFileList, CasePrefixAndSmallLists) {
  EXPECT_EQ(sorted({"abc", "ABC", "Abc"}), (std::vector<std::string>{"ABC", "Abc", "abc"}));
  EXPECT_EQ(sorted({"DRAGONFL", "DRAG", "DRAGON"}), (std::vector<std::string>{"DRAG", "DRAGON", "DRAGONFL"}));
  EXPECT_EQ(sorted({"\xe9t\xe9", "zoo", "Zed"}), (std::vector<std::string>{"Zed", "zoo", "\xe9t\xe9"}));
  // The helper's own checks apply here too, so the box is expected even with nothing to sort.
  EXPECT_EQ(sorted({}), std::vector<std::string>{});
  EXPECT_EQ(sorted({"ONLY"}), std::vector<std::string>{"ONLY"});
  EXPECT_EQ(sorted({"A", "B", "C"}), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(sorted({"SAME", "SAME", "A"}), (std::vector<std::string>{"A", "SAME", "SAME"}));
}

}  // namespace
}  // namespace movirak
