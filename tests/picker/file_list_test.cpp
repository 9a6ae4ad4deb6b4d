#include "picker/file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/service_failure.h"
#include "picker/fake_console.h"
#include "picker/listing_record.h"
#include "support/temp_dir.h"

namespace movirak {
namespace {

namespace fs = std::filesystem;
using testing::FakeServices;
using testing::TempDir;

const std::string heading =
    "\r\n Volume in drive C has no label\r\n Volume Serial Number is 1A2B-3C4D\r\n Directory of C:\\ANIMS\r\n";

// Runs buildFileList in a fresh folder where the "interpreter" writes listing into "~".
class BuildFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  std::vector<std::string> build(const std::string& listing) {
    fake_.commands.action = [listing](std::string_view) { std::ofstream("~", std::ios::binary) << listing; };
    buildFileList(fake_.picker);
    return names();
  }
  std::vector<std::string> names() const {
    const ProgramState& state = fake_.picker.state;
    return {state.fileList.begin() + 1, state.fileList.begin() + 1 + state.count};
  }
  std::optional<FailureCode> failureOf(const std::string& listing) {
    try {
      build(listing);
    } catch (const ServiceFailure& failure) {
      return failure.code();
    }
    return std::nullopt;
  }

  TempDir dir_;
  FakeServices fake_;
  fs::path previous_;
};

TEST(ListingRecord, RecordRules) {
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
  EXPECT_EQ(fake_.commands.lines, (std::vector<std::string>{"DIR *.FLI >~"}));
  EXPECT_FALSE(fs::exists("~")) << "the scratch file is deleted";
  EXPECT_EQ(testing::rowText(fake_.console, 21).substr(27, 23), "\xba Reading Flick Files \xba");
}

TEST_F(BuildFileList, EdgesOfTheRecordRules) {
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
  EXPECT_TRUE(fs::exists("~")) << "a failed listing is left on disk";
  fs::remove("~");
  fake_.files.closeAll();

  fake_.commands.action = nullptr;
  try {
    buildFileList(fake_.picker);
    ADD_FAILURE() << "no listing, no failure";
  } catch (const ServiceFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::fileNotFound);
  }
}

TEST_F(BuildFileList, MoreThan999EntriesFillTheListAndReadTheRest) {
  std::string listing = heading + "\r\n";
  for (int i = 0; i < 1200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d   ", i);
    listing += std::string(name) + "FLI    123456 12-22-26   9:05a\r\n";
  }
  const auto got = build(listing);
  ASSERT_EQ(got.size(), 999u);
  EXPECT_EQ(got.back(), "N0998");
  EXPECT_FALSE(fs::exists("~"));
  EXPECT_TRUE(fake_.picker.state.fileList[0].empty()) << "slot 0 stays empty";
}

TEST_F(BuildFileList, ExistingTildeIsNeverTouched) {
  std::ofstream("~") << "mine";
  EXPECT_EQ(failureOf(heading + "\r\n"), FailureCode::fileAlreadyExists);
  EXPECT_TRUE(fake_.commands.lines.empty()) << "the listing does not run";
  std::ifstream in("~");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "mine");

  fs::remove("~");
  fs::create_symlink("/nonexistent/target", "~");
  EXPECT_EQ(failureOf(heading + "\r\n"), FailureCode::fileAlreadyExists);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("~")));
}

}  // namespace
}  // namespace movirak
