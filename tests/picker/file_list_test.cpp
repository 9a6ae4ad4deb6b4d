/*
 * Checks how a directory listing becomes the picker's list of names, first the rule for a single
 * record and then the whole run of buildFileList. The fixture puts a given text into "~" when the
 * command runs, and the real field reader takes it from there into fileList, whose names start at
 * slot 1. The scratch file ties the steps together: it must not exist beforehand, is deleted after
 * a good listing and stays after a failed one.
 */
#include "picker/file_list.h"

#include <gtest/gtest.h>

#include "dos/service_failure.h"
#include "picker/fake_picker.h"
#include "picker/listing_record.h"

namespace movirak {
namespace {

using testing::FakePicker;

// Four lines, the first of them blank, so whatever a test appends starts at the fifth line, the
// earliest one these tests expect a name from.
const std::string heading =
    "\r\n Volume in drive C has no label\r\n Volume Serial Number is 1A2B-3C4D\r\n Directory of C:\\ANIMS\r\n";

// Runs buildFileList where the "interpreter" writes listing into "~".
class BuildFileList : public ::testing::Test {
 protected:
  bool scratchExists() const { return fake_.services.files.contains("~"); }

  std::vector<std::string> build(const std::string& listing) {
    // The listing is captured by value because the action stays in the services after build
    // returns. It replaces the contents of "~" whatever the command line says.
    fake_.services.action = [this, listing](std::string_view) { fake_.services.files["~"] = listing; };
    buildFileList(fake_.picker);
    return names();
  }
  std::vector<std::string> names() const {
    const ProgramState& state = fake_.picker.state;
    return {state.fileList.begin() + 1, state.fileList.begin() + 1 + state.count};
  }
  // The code buildFileList failed with, or nothing if it came through; an exception of another
  // type passes on to the test.
  std::optional<FailureCode> failureOf(const std::string& listing) {
    try {
      build(listing);
    } catch (const ServiceFailure& failure) {
      return failure.code();
    }
    return std::nullopt;
  }

  // Kept through all the builds of one test, so a loop over listings also shows that each build
  // starts its list anew and has removed its "~".
  FakePicker fake_;
};

TEST(ListingRecord, RecordRules) {
  // 8 columns of name and 30 more make 38 characters, the shortest record that counts; one fewer
  // gives no name. The rejected directory and "bytes free" records below have 39, so their length
  // is not what rules them out.
  const std::string file38 = "ABC     " + std::string(30, '.');
  const struct {
    std::string record;
    std::optional<std::string> name;
  } cases[] = {
      {"DRAGON   FLI    123456 12-22-26   9:05a", "DRAGON"},
      {file38, "ABC"},
      {file38.substr(0, 37), std::nullopt},
      {"ABCDEFGHIJ" + std::string(30, '.'), "ABCDEFGH"},
      {"A~B      FLI    123456 12-22-26   9:05a", std::nullopt},
      {"SUBDIR       <DIR>     12-22-26  12:23p", std::nullopt},
      {"1234567890123456789012345678 bytes free", std::nullopt},
      {"", std::nullopt},
      {"x       " + std::string(30, ' ') + "y", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(entryName(c.record), c.name) << c.record;
}

TEST_F(BuildFileList, RunsTheListingAndKeepsTheEntries) {
  const auto got = build(heading +
                         "\r\n"
                         "DRAGON   FLI    123456 12-22-26   9:05a\r\n"
                         "X        FLI <DIR>     12-22-26   9:05a\r\n"
                         "lower    fli         5 12-22-26   9:05a\r\n"
                         "        3 file(s)     123461 bytes\r\n"
                         "                1234567890 bytes free\r\n");
  EXPECT_EQ(got, (std::vector<std::string>{"DRAGON", "lower"}));
  EXPECT_EQ(fake_.services.lines, (std::vector<std::string>{"DIR *.FLI >~"}));
  EXPECT_FALSE(scratchExists()) << "the scratch file is deleted";
  EXPECT_EQ(testing::rowText(fake_.console, 21).substr(27, 23), "\xba Reading Flick Files \xba");
}

TEST_F(BuildFileList, EdgesOfTheRecordRules) {
  // Exactly the shortest length for an entry, so cutting one character loses it. The comma case
  // fails by length too: "BIG      FLI  1", "234" and "567 12-22-26   9:05a" are read as three
  // records, each too short.
  const std::string line38 = "ABC     " + std::string(30, '9');
  const struct {
    std::string name;
    std::string listing;
    std::vector<std::string> names;
  } cases[] = {
      {"fifth line is the last and a file", heading + line38, {"ABC"}},
      {"fifth line with CR LF", heading + line38 + "\r\n", {"ABC"}},
      {"37 characters are too short", heading + line38.substr(0, 37) + "\r\n", {}},
      {"leading blanks go first", heading + "    " + line38 + "\r\n", {"ABC"}},
      {"a comma splits a record", heading + "BIG      FLI  1,234,567 12-22-26   9:05a\r\n", {}},
      {"the part before a comma can still be an entry",
       heading + line38 + ",rest of it\r\n", {"ABC"}},
      {"a tilde in a name", heading + "A~1      FLI    123456 12-22-26   9:05a\r\n", {}},
      {"names are not upper-cased or checked", heading + "d\xe9j\xe0 vu FLI    123456 12-22-26   9:05a\r\n",
       {"d\xe9j\xe0 vu"}},
      {"only entries count", heading + "\r\nFile not found\r\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build(c.listing), c.names) << c.name;
  }
}

TEST_F(BuildFileList, TooShortOrMissingListingFails) {
  EXPECT_EQ(failureOf("1\r\n2\r\n3\r\n4\r\n"), FailureCode::inputPastEnd);
  EXPECT_TRUE(scratchExists()) << "a failed listing is left on disk";
  // The failed build left its "~", which would stop the next one with fileAlreadyExists, and a
  // channel still open would make openInput fail.
  fake_.services.files.clear();
  fake_.services.closeAll();

  // An interpreter that does not carry the command out leaves the "~" made for it empty.
  fake_.services.action = nullptr;
  // Written out instead of using failureOf, which would set an action again and gives back the
  // code without the reason.
  try {
    buildFileList(fake_.picker);
    ADD_FAILURE() << "no listing, no failure";
  } catch (const ServiceFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::inputPastEnd);
    EXPECT_EQ(failure.reason(), "the command interpreter wrote no listing into \"~\": COMSPEC must name a "
                                "DOS-style interpreter, or be unset");
  }
}

TEST_F(BuildFileList, MoreThan999EntriesFillTheListAndLeaveTheRest) {
  std::string listing = heading + "\r\n";
  for (int i = 0; i < 1200; ++i) {
    char name[16];
    // The name fills its 8 columns and the rest adds 30, so each record is just long enough to
    // count.
    std::snprintf(name, sizeof name, "N%04d   ", i);
    listing += std::string(name) + "FLI    123456 12-22-26   9:05a\r\n";
  }
  const auto got = build(listing);
  ASSERT_EQ(got.size(), 999u);
  // The numbers start at 0, so slot 1 holds N0000 and slot 999 holds N0998; the other 201 records
  // are dropped without a failure.
  EXPECT_EQ(got.back(), "N0998");
  EXPECT_FALSE(scratchExists());
  EXPECT_TRUE(fake_.picker.state.fileList[0].empty()) << "slot 0 stays empty";
}

TEST_F(BuildFileList, ExistingTildeIsNeverTouched) {
  fake_.services.files["~"] = "mine";
  EXPECT_EQ(failureOf(heading + "\r\n"), FailureCode::fileAlreadyExists);
  // The order matters: a command run before the check for "~" would already have replaced its
  // contents.
  EXPECT_TRUE(fake_.services.lines.empty()) << "the listing does not run";
  EXPECT_EQ(fake_.services.files["~"], "mine");
}

}  // namespace
}  // namespace movirak
