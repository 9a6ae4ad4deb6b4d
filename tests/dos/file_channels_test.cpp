/*
 * Exercises FileChannels on real files in a scratch folder and checks which FailureCode each
 * refused call ends in. Calls go through openInput, readField, createOwn and deleteFiles, and
 * failureOf turns a thrown ServiceFailure into a value to compare. Where one code covers several
 * causes, the test catches the failure by hand and looks at its message as well. Each test has its
 * own TempDir and its own channels, so nothing left open or made in one test reaches the next.
 */
#include "dos/file_channels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/service_failure.h"
#include "support/temp_dir.h"

namespace movirak {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Gives the code of the ServiceFailure the action threw, or nullopt when it returned normally, so
// one EXPECT_EQ can state success as well as failure. Other exception types are not caught here
// and go on to the test.
template <typename Action>
std::optional<FailureCode> failureOf(Action&& action) {
  try {
    action();
  } catch (const ServiceFailure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

TEST(FileChannels, ReadsFieldsOfAnOpenFile) {
  TempDir dir;
  // A field ends at a comma or a line end, and the blank after the comma belongs to no field: this
  // text reads as "one", "two" and "three".
  dir.write("~", "one\r\ntwo, three\r\n");
  FileChannels files;
  files.openInput(1, dir.file("~"));
  EXPECT_EQ(files.readField(1), "one");
  EXPECT_EQ(files.readField(1), "two");
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_EQ(files.readField(1), "three");
  // The CR LF after "three" does not count as something left to read.
  EXPECT_TRUE(files.atEnd(1));
  files.close(1);
  files.close(1);  // closing twice is no failure
  files.closeAll();
  EXPECT_EQ(failureOf([&] { files.readField(1); }), FailureCode::badFileNameOrNumber);
}

TEST(FileChannels, OpenInputFailures) {
  TempDir dir;
  dir.write("plain", "x\r\n");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.file("plain"), dir.path() / "link");
  // A plain read-only open of a FIFO blocks until a writer comes, and none ever does here, so an
  // openInput that waited would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);

  // Channels 0 and 256 lie just outside the accepted range; 255 is opened further down. An absent
  // last part of a path is fileNotFound, while an absent folder, or a plain file standing where a
  // folder should be, is pathNotFound.
  const struct {
    int channel;
    std::string name;
    FailureCode code;
  } cases[] = {
      {0, dir.file("plain"), FailureCode::badFileNameOrNumber},
      {256, dir.file("plain"), FailureCode::badFileNameOrNumber},
      {1, "", FailureCode::badFileNameOrNumber},
      {1, dir.file("*.FLI"), FailureCode::badFileName},
      {1, dir.file("a?"), FailureCode::badFileName},
      {1, dir.file("a|b"), FailureCode::badFileName},
      {1, dir.file("a\x01"), FailureCode::badFileName},
      {1, "C:\\NAME", FailureCode::badFileName},
      {1, dir.file("missing"), FailureCode::fileNotFound},
      {1, dir.file("nowhere/name"), FailureCode::pathNotFound},
      {1, dir.file("plain/name"), FailureCode::pathNotFound},
      {1, dir.file("folder"), FailureCode::pathFileAccessError},
      {1, dir.file("link"), FailureCode::pathFileAccessError},
      {1, dir.file("fifo"), FailureCode::pathFileAccessError},
  };
  for (const auto& c : cases) {
    // New channels for each row: had an earlier row left channel 1 open, the next would fail with
    // fileAlreadyOpen instead of its own code.
    FileChannels files;
    EXPECT_EQ(failureOf([&] { files.openInput(c.channel, c.name); }), c.code) << c.name;
  }

  FileChannels files;
  files.openInput(255, dir.file("plain"));
  EXPECT_EQ(failureOf([&] { files.openInput(255, dir.file("plain")); }), FailureCode::fileAlreadyOpen);
}

TEST(FileChannels, UnreadableFileIsAnAccessError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  dir.write("secret", "x");
  fs::permissions(dir.path() / "secret", fs::perms::none);
  FileChannels files;
  EXPECT_EQ(failureOf([&] { files.openInput(1, dir.file("secret")); }), FailureCode::pathFileAccessError);
}

TEST(FileChannels, DeleteFilesRemovesOrdinaryMatchesOnly) {
  TempDir dir;
  // Matching ignores case, so b.fli goes with A.FLI. Three kept names end in .FLI for other
  // reasons than their ending: a leading dot, a stem of ten characters, and, made below, a folder
  // and a link.
  for (const char* name : {"A.FLI", "b.fli", "C.TXT", ".HIDDEN.FLI", "LONGNAME99.FLI"}) dir.write(name, "x");
  fs::create_directory(dir.path() / "D.FLI");
  fs::create_symlink(dir.file("C.TXT"), dir.path() / "E.FLI");
  FileChannels files;
  files.deleteFiles(dir.file("*.FLI"));
  EXPECT_FALSE(fs::exists(dir.path() / "A.FLI"));
  EXPECT_FALSE(fs::exists(dir.path() / "b.fli"));
  for (const char* kept : {"C.TXT", ".HIDDEN.FLI", "LONGNAME99.FLI", "D.FLI", "E.FLI"}) {
    // symlink_status looks at the link itself, so E.FLI is judged by its own presence and not by
    // that of C.TXT behind it.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / kept))) << kept;
  }
}

TEST(FileChannels, DeleteFilesFailures) {
  TempDir dir;
  dir.write("~", "x");
  dir.write("RO", "x");
  // POSIX asks for write permission on the folder, not on the file, to delete a name. The refusal
  // expected for RO therefore has to come from deleteFiles itself.
  fs::permissions(dir.path() / "RO", fs::perms::owner_read);
  FileChannels files;
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("none")); }), FailureCode::fileNotFound);
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("*.XYZ")); }), FailureCode::fileNotFound);
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("RO")); }), FailureCode::pathFileAccessError);
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("a<b")); }), FailureCode::badFileName);
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("gone/x")); }), FailureCode::pathNotFound);
  files.openInput(3, dir.file("~"));
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("~")); }), FailureCode::fileAlreadyOpen);
  EXPECT_TRUE(fs::exists(dir.path() / "~"));
  // The same call succeeds once the channel is closed, which shows that the open channel alone
  // stood in its way.
  files.closeAll();
  files.deleteFiles(dir.file("~"));
  EXPECT_FALSE(fs::exists(dir.path() / "~"));
  EXPECT_TRUE(fs::exists(dir.path() / "RO"));
}

TEST(FileChannels, CreateOwnMakesAnEmptyFileAndTouchesNoOtherOne) {
  TempDir dir;
  FileChannels files;
  EXPECT_EQ(failureOf([&] { files.createOwn(dir.file("~")); }), std::nullopt);
  EXPECT_EQ(dir.read("~"), "");
  fs::remove(dir.path() / "~");
  // The text makes a truncating open visible: the file createOwn makes is empty, so "mine" would
  // be lost.
  dir.write("~", "mine");
  EXPECT_EQ(failureOf([&] { files.createOwn(dir.file("~")); }), FailureCode::fileAlreadyExists);
  EXPECT_EQ(dir.read("~"), "mine");
  fs::remove(dir.path() / "~");
  // A link, even a dangling one, is something called "~" too: nothing is made at its end.
  fs::create_symlink(dir.file("elsewhere"), dir.path() / "~");
  EXPECT_EQ(failureOf([&] { files.createOwn(dir.file("~")); }), FailureCode::fileAlreadyExists);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "~")));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

// Whatever the umask, the file made is its owner's to write and delete.
TEST(FileChannels, WhatCreateOwnMakesItsOwnerCanWriteWhateverTheUmask) {
  TempDir dir;
  FileChannels files;
  // This umask takes away the owner's write bit: a file asked for with 0600 would come out as 0600
  // & ~0277 = 0400, which deleteFiles would refuse as read-only.
  const mode_t previous = umask(0277);
  files.createOwn(dir.file("~"));
  // The umask belongs to the whole process, so it is put back before anything else makes a file.
  umask(previous);
  struct stat made {};
  ASSERT_EQ(stat(dir.file("~").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0700, 0600u);
  EXPECT_EQ(failureOf([&] { files.deleteFiles(dir.file("~")); }), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "~"));
}

// A file put in the place of the one made is not deleted in its stead.
TEST(FileChannels, OnlyTheFileItMadeIsDeleted) {
  TempDir dir;
  FileChannels files;
  files.createOwn(dir.file("~"));
  fs::remove(dir.path() / "~");
  dir.write("~", "someone else's");
  try {
    files.deleteFiles(dir.file("~"));
    // Reached only when nothing was thrown; without it the test would pass over a deletion that
    // went through.
    ADD_FAILURE() << "deleted";
  } catch (const ServiceFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::pathFileAccessError);
    // A read-only file gives pathFileAccessError too, so only the message shows that the changed
    // file was the reason.
    EXPECT_NE(std::string(failure.what()).find("is no longer the listing this program made"), std::string::npos);
  }
  EXPECT_EQ(dir.read("~"), "someone else's");
  // A folder called "~" is named as a folder.
  fs::remove(dir.path() / "~");
  fs::create_directory(dir.path() / "~");
  try {
    files.createOwn(dir.file("~"));
    ADD_FAILURE() << "made";
  } catch (const ServiceFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("a folder called"), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace movirak
