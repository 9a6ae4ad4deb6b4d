// The real movirak-command, run in prepared directories.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "dos/dir_status.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace movirak {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempDir;

const std::string binDir = MOVIRAK_BIN_DIR;
const std::string interpreter = binDir + "/movirak-command";

// The whole text goes as one argument after /C, so the interpreter splits it, not a shell. TZ is
// UTC to match setTime, whose hours would otherwise be shifted in the listing.
ProcessResult run(const TempDir& dir, const std::string& text, const std::string& path = "/usr/bin:/bin") {
  return testing::runProcess(interpreter, {"/C", text}, dir.path().string(), {{"PATH", path}, {"TZ", "UTC"}});
}

void setTime(const fs::path& path, int hour, int minute) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = hour;
  t.tm_min = minute;
  // timegm takes the fields as UTC, where mktime would use the zone of the machine running the
  // test. The pair is the access and the modification time, and a symbolic link is stamped itself,
  // not its target.
  const timespec times[2] = {{timegm(&t), 0}, {timegm(&t), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void writeScript(const fs::path& path, const std::string& body) {
  // The stream is a temporary, closed at the end of this statement. A script still open for
  // writing could not be executed.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// The serial number depends on the file system under the test folder, so it is worked out here:
// the low 32 bits of f_fsid, in two groups of four hex digits, 0x1A2B3C4D giving 1A2B-3C4D.
std::string serialOf(const TempDir& dir) {
  struct statvfs fs {};
  statvfs(dir.path().c_str(), &fs);
  const auto serial = static_cast<std::uint32_t>(fs.f_fsid);
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xffff);
  return text;
}

// Turns "/tmp/x" into "C:\TMP\X". It replaces no commas, quotes or other odd characters, so it
// serves for plain folder names only. The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string dosName(const fs::path& path) {
  std::string out = "C:";
  for (char c : path.string()) out += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST(InterpreterDir, ListsValidShortNamesAsOnDisk) {
  TempDir dir;
  dir.write("DRAGON.FLI", std::string(123456, 'x'));
  dir.write("lower.fli", "12345");
  dir.write("MiXed.Fli", "");
  // This name is longer than eight characters; the next three have a second dot, a blank and a
  // leading dot. All four match *.FLI apart from case and must still be left out.
  dir.write("longfilename.fli", "");
  dir.write("two.dots.fli", "");
  dir.write("a b.fli", "");
  dir.write(".hidden.fli", "");
  dir.write("OTHER.TXT", "");
  fs::create_directory(dir.path() / "X.FLI");
  // Stamped after all the writing, which would set the times anew.
  for (const auto& entry : fs::directory_iterator(dir.path())) setTime(entry.path(), 21, 5);

  const ProcessResult result = run(dir, "DIR *.FLI");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  const std::string listing = result.output;
  const std::string head = "\r\n Volume in drive C has no label\r\n Volume Serial Number is " + serialOf(dir) +
                           "\r\n Directory of " + dosName(dir.path()) + "\r\n\r\n";
  // The order is that of the bytes, capitals before small letters, so "lower" comes after "X".
  // Names keep their case though the pattern matches without regard to it.
  const std::string body =
      "DRAGON   FLI    123456 12-22-26   9:05p\r\n"
      "MiXed    Fli         0 12-22-26   9:05p\r\n"
      "X        FLI <DIR>     12-22-26   9:05p\r\n"
      "lower    fli         5 12-22-26   9:05p\r\n"
      "        4 file(s)     123461 bytes\r\n";
  // Asserted, because substr below throws when the listing is shorter than the offset.
  ASSERT_GE(listing.size(), head.size() + body.size());
  EXPECT_EQ(listing.substr(0, head.size() + body.size()), head + body);
  // The free space changes from run to run, so only its form and width are checked: a number set
  // right in 26 columns, then 13 bytes for " bytes free" and CR LF.
  EXPECT_TRUE(std::regex_match(listing.substr(head.size() + body.size()), std::regex(" *[0-9]+ bytes free\r\n")));
  EXPECT_EQ(listing.substr(head.size() + body.size()).size(), 26u + 13u);
}

TEST(InterpreterDir, DefaultPatternListsDotEntriesFirstAndNoMatchSaysSo) {
  TempDir dir;
  dir.write("A", "");
  const ProcessResult all = run(dir, "dir");
  EXPECT_NE(all.output.find("\r\n.            <DIR>"), std::string::npos) << all.output;
  // Were ".." missing, find would give npos, the largest value, and the comparison would fail.
  EXPECT_LT(all.output.find("\r\n..           <DIR>"), all.output.find("\r\nA    "));

  const ProcessResult none = run(dir, "DIR *.FLI");
  // No match is status 1, yet the message goes to the output with the heading, not to the errors.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.output.find("\r\n\r\nFile not found\r\n"), std::string::npos);
}

TEST(InterpreterRedirection, FormsAndLiteralTilde) {
  TempDir dir;
  dir.write("A.FLI", "");
  // The tilde is an ordinary file name here: the listing lands in a file called "~" in the working
  // directory.
  EXPECT_EQ(run(dir, "DIR *.FLI >~").exitCode, 0);
  EXPECT_NE(dir.read("~").find("A        FLI"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/nonexistent") / "A.FLI"));

  // The steps build on one another: > creates the file, >> adds to it, < reads it back through
  // cat, and the last > replaces both lines with one.
  EXPECT_EQ(run(dir, "echo one>out").exitCode, 0);
  EXPECT_EQ(run(dir, "echo two >> out").exitCode, 0);
  EXPECT_EQ(dir.read("out"), "one\ntwo\n");
  EXPECT_EQ(run(dir, "cat <out >copy").exitCode, 0);
  EXPECT_EQ(dir.read("copy"), "one\ntwo\n");
  EXPECT_EQ(run(dir, ">out echo three").exitCode, 0);
  EXPECT_EQ(dir.read("out"), "three\n");
}

// A listing that cannot be made says why, in its status and in DOS's words
// where DOS had them: a folder that cannot be read, a file size limit.
TEST(InterpreterDir, AListingThatCannotBeMadeSaysWhy) {
  {
    TempDir dir;
    dir.write("A.FLI", "");
    // The shell sets a file size limit of 0, then exec puts the interpreter in its place. The
    // limit survives exec, and the exit status is the interpreter's own. Its path is passed as $0,
    // which spares quoting it inside the script.
    const ProcessResult result = testing::runProcess(
        "/bin/sh", {"-c", "ulimit -f 0; exec \"$0\" /C 'DIR *.FLI >~'", interpreter}, dir.path().string(), {});
    EXPECT_EQ(result.exitCode, static_cast<int>(DirStatus::fileTooLarge));
    EXPECT_EQ(result.errors, "File too large\n");
  }
  TempDir dir;
  dir.write("A.FLI", "");
  // The command returned may hold arguments of its own, so its first word becomes the program and
  // /C with the text goes behind the rest.
  std::vector<std::string> command = testing::boundByPermissions(interpreter, dir.path().string());
  const std::string program = command.front();
  command.erase(command.begin());
  command.insert(command.end(), {"/C", "DIR *.FLI >~"});
  // Without the read right the folder cannot be listed, but with write and execute a file can
  // still be created in it. So "~" is made while DIR itself fails.
  fs::permissions(dir.path(), fs::perms::owner_write | fs::perms::owner_exec);
  const ProcessResult result = testing::runProcess(program, command, dir.path().string(), {});
  // Given back before the checks, so that the folder can be listed again whatever they find.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(result.exitCode, static_cast<int>(DirStatus::folderUnreadable));
  EXPECT_NE(dir.read("~").find("Access denied"), std::string::npos);
}

TEST(InterpreterRedirection, LinkedTargetsAreLeftUntouched) {
  // A hard link looks like any regular file and only its link count gives it away, while a
  // symbolic link is a type of its own; both have to be refused. Each round has a fresh folder, so
  // one failure cannot spoil the next case.
  for (const bool hard : {false, true}) {
    for (const std::string redirection : {">~", ">>~"}) {
      TempDir dir;
      dir.write("precious", "keep me");
      if (hard) {
        fs::create_hard_link(dir.path() / "precious", dir.path() / "~");
      } else {
        fs::create_symlink(dir.path() / "precious", dir.path() / "~");
      }
      const ProcessResult result = run(dir, "DIR *.FLI " + redirection);
      EXPECT_EQ(result.exitCode, static_cast<int>(DirStatus::notWritten)) << hard << redirection;
      EXPECT_EQ(result.errors, "File creation error\n") << hard << redirection;
      EXPECT_EQ(dir.read("precious"), "keep me") << hard << redirection;
    }
  }
  TempDir dir;
  // Longer than the new text on purpose: written over without being cut, the file would read
  // "new\nand longer".
  dir.write("out", "old and longer");
  EXPECT_EQ(run(dir, "echo new >out").exitCode, 0);
  EXPECT_EQ(dir.read("out"), "new\n") << "a file of one name is still cut first";
}

TEST(InterpreterCommands, LookUpFollowsPathThenOwnFolderNeverTheCurrentOne) {
  TempDir dir, first, second;
  writeScript(first.path() / "tool", "echo first");
  writeScript(second.path() / "tool", "echo second");
  writeScript(second.path() / "lower", "echo lower-case $1 $2");
  writeScript(dir.path() / "planted", "echo planted");
  const std::string path = first.path().string() + ":" + second.path().string();

  // Both folders hold "tool", so the output shows which came first in the path. "lower" is found
  // only under its small-letter name, and the two blanks between its arguments count as one.
  EXPECT_EQ(run(dir, "tool", path).output, "first\n");
  EXPECT_EQ(run(dir, "TOOL", path).output, "first\n") << "then in lower case";
  EXPECT_EQ(run(dir, "LOWER a  b", path).output, "lower-case a b\n");

  // In a PATH, "." and an empty entry both mean the current folder; neither may find the script
  // there.
  for (const char* p : {"/usr/bin:/bin", ".:/bin", ":/bin"}) {
    const ProcessResult planted = run(dir, "planted", p);
    EXPECT_EQ(planted.exitCode, 1) << p;
    EXPECT_EQ(planted.errors, "Bad command or file name\n") << p;
    EXPECT_EQ(planted.output, "") << p;
  }
  EXPECT_EQ(run(dir, "./planted").exitCode, 1);
  // The interpreter's own folder: the project's executables are there.
  EXPECT_EQ(run(dir, "movirak-command /C DIR X", "/nonexistent").exitCode, 1);
  // A failed look-up also ends with 1, so the text is what proves that the inner DIR ran.
  EXPECT_NE(run(dir, "movirak-command /C DIR X", "/nonexistent").output.find("File not found"), std::string::npos);
}

TEST(InterpreterCommands, ExitStatusesAndUsage) {
  TempDir dir, bin;
  writeScript(bin.path() / "seven", "exit 7");
  EXPECT_EQ(run(dir, "true").exitCode, 0);
  EXPECT_EQ(run(dir, "false").exitCode, 1);
  // The status of the program run is passed on unchanged, while a refused line gives 1.
  EXPECT_EQ(run(dir, "seven", bin.path().string()).exitCode, 7);
  const ProcessResult pipe = run(dir, "DIR | more");
  EXPECT_EQ(pipe.exitCode, 1);
  EXPECT_EQ(pipe.errors, "Pipes are not supported\n");
  // Status 2 is for a wrong call: no arguments, or a command without /C before it.
  EXPECT_EQ(testing::runProcess(interpreter, {}, dir.path().string(), {}).exitCode, 2);
  EXPECT_EQ(testing::runProcess(interpreter, {"DIR"}, dir.path().string(), {}).exitCode, 2);
  // A small /c serves too, and words given as separate arguments are joined with blanks.
  const ProcessResult split = testing::runProcess(interpreter, {"/c", "echo", "a", "b"}, dir.path().string(),
                                                  {{"PATH", "/bin:/usr/bin"}});
  EXPECT_EQ(split.output, "a b\n");
}

}  // namespace
}  // namespace movirak
