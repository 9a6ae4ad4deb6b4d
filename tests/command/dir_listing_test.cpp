/*
 * Builds DirListing values by hand and compares the text made of them with DOS's layout, column by
 * column and with its CR LF line ends. Nothing is read from a disk, so sizes, times and the serial
 * number are fixed and the expected text can be exact. The last test checks by itself how a path
 * becomes the directory name in the heading.
 */
#include "command/dir_listing.h"

#include <gtest/gtest.h>

namespace movirak::command {
namespace {

// tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The other
// fields, the weekday among them, stay 0.
std::tm at(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(DirListing, ClassicLayoutToTheByte) {
  DirListing listing;
  listing.serialNumber = 0x1A2B3C4D;
  listing.directory = "C:\\ANIMS";
  listing.bytesFree = 1234567890;
  // The times cover both ends of the 12-hour clock: 0:07 shows as 12:07a and 12:23 as 12:23p. The
  // directory counts among the 4 files and adds nothing to the bytes: 123456 + 0 + 0 + 5 = 123461.
  listing.entries = {
      {"DRAGON.FLI", false, 123456, at(2026, 12, 22, 9, 5)},
      {"SUBDIR", true, 0, at(2026, 12, 22, 12, 23)},
      {"a.b", false, 0, at(1999, 1, 2, 0, 7)},
      {"LATE.FLI", false, 5, at(2026, 12, 22, 23, 59)},
  };
  EXPECT_EQ(formatDirListing(listing),
            "\r\n"
            " Volume in drive C has no label\r\n"
            " Volume Serial Number is 1A2B-3C4D\r\n"
            " Directory of C:\\ANIMS\r\n"
            "\r\n"
            "DRAGON   FLI    123456 12-22-26   9:05a\r\n"
            "SUBDIR       <DIR>     12-22-26  12:23p\r\n"
            "a        b           0 01-02-99  12:07a\r\n"
            "LATE     FLI         5 12-22-26  11:59p\r\n"
            "        4 file(s)     123461 bytes\r\n"
            "                1234567890 bytes free\r\n");
}

TEST(DirListing, SizesOfTenDigitsAndMoreKeepTheirBlank) {
  DirListing listing;
  listing.directory = "C:\\";
  // The size is set right in ten columns after the extension, so nine digits leave one blank. Ten
  // digits would fill them and touch the extension; the line grows instead.
  listing.entries = {
      {"NINE.FLI", false, 999999999, at(2026, 12, 22, 9, 5)},
      {"SPARSE.FLI", false, 3221225472, at(2026, 12, 22, 9, 5)},
      {"HUGE.FLI", false, 18446744073709551615u, at(2026, 12, 22, 9, 5)},
  };
  const std::string text = formatDirListing(listing);
  EXPECT_NE(text.find("\r\nNINE     FLI 999999999 12-22-26   9:05a\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSPARSE   FLI 3221225472 12-22-26   9:05a\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nHUGE     FLI 18446744073709551615 12-22-26   9:05a\r\n"), std::string::npos) << text;
}

TEST(DirListing, NoMatchSaysFileNotFoundAndAnUnreadableFolderAccessDenied) {
  DirListing listing;
  listing.directory = "C:\\";
  const std::string heading =
      "\r\n Volume in drive C has no label\r\n Volume Serial Number is 0000-0000\r\n Directory of C:\\\r\n\r\n";
  EXPECT_EQ(formatDirListing(listing), heading + "File not found\r\n");
  listing.accessDenied = true;
  EXPECT_EQ(formatDirListing(listing), heading + "Access denied\r\n");
}

TEST(DirListing, DirectoryNameNeverSplitsARecord) {
  EXPECT_EQ(dosDirectoryName("/"), "C:\\");
  EXPECT_EQ(dosDirectoryName("/home/anims/"), "C:\\HOME\\ANIMS");
  // Replacement goes byte by byte: CR and LF give two underscores, and so does the one letter
  // \xc3\xa9, two bytes in UTF-8.
  EXPECT_EQ(dosDirectoryName("/a,b/\"q\"/x\r\ny/\xc3\xa9"), "C:\\A_B\\_Q_\\X__Y\\__");
}

}  // namespace
}  // namespace movirak::command
