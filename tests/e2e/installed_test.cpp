// The programs as a user installs them: cmake --install into a scratch
// prefix, and the Debian package extracted into a scratch root, each run
// end to end from a folder outside the build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "demo/animations.h"
#include "e2e/picker_session.h"
#include "fli/fli_encoder.h"
#include "support/run_process.h"

namespace movirak {
namespace {

namespace fs = std::filesystem;
using testing::EmulatedTerminal;
using testing::LaunchOptions;
using testing::PtyProcess;
using testing::TempDir;

// Install and packaging both start from this finished build tree, so a test run here compiles
// nothing itself.
const std::string buildDir = MOVIRAK_BUILD_DIR;
// A PATH of system folders only, so that nothing run with it finds the scratch installation by
// name.
const std::map<std::string, std::string> plainEnvironment = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}};

// The alternate screen with the cursor hidden stands for the player having the terminal; what is
// drawn there is not looked at.
bool playing(EmulatedTerminal& s) { return s.altScreen() && !s.cursorVisible(); }

// Under the prefix, wherever it is.
const char* const installedFiles[] = {
    "bin/movirak", "bin/quickfli", "bin/movirak-demo", "libexec/movirak/movirak-command",
    "share/man/man1/movirak.1.gz", "share/man/man1/quickfli.1.gz", "share/man/man1/movirak-command.1.gz",
    "share/man/man1/movirak-demo.1.gz", "share/doc/movirak/README", "share/doc/movirak/copyright",
    "share/doc/movirak/changelog.gz", "share/bash-completion/completions/quickfli",
    "share/bash-completion/completions/movirak",
};

// Starts the installed picker among two animations, plays the second, and
// ends it with Esc; with extraPath put before the usual PATH.
void playsFromTheMenu(const fs::path& bin, const std::string& extraPath) {
  TempDir animations;
  // Only listed, not played: the Right key sent below moves the choice off it before Enter.
  animations.write("BOUNCE.FLI", "");
  const auto cycle = fli::encodeFli(demo::colourCycle(), 4);
  animations.write("CYCLE.FLI", cycle);
  LaunchOptions options;
  options.program = (bin / "movirak").string();
  options.workingDirectory = animations.path().string();
  // Without extraPath the environment gets no PATH entry here, so the picker is started by its
  // full path alone. With it the bin folder comes first, as in
  // "/tmp/a/bin:/usr/local/bin:/usr/bin:/bin".
  if (!extraPath.empty()) options.environment["PATH"] = extraPath + ":/usr/local/bin:/usr/bin:/bin";
  PtyProcess p(options);
  // A failed ASSERT returns from this function only; the calling test goes on to its next step.
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  // Names are listed without their extension: BOUNCE and eight spaces fill columns 0 to 13, CYCLE
  // starts at 14, and a space makes up the 20 compared.
  EXPECT_EQ(p.screen().rowText(3).substr(0, 20), "BOUNCE        CYCLE ");
  // Right arrow and Enter go out in one write, so the picker may read both at once and must lose
  // neither.
  p.send("\x1b[C\r");
  ASSERT_TRUE(p.waitUntil(playing)) << "the installed player runs: " << dump(p.screen());
  p.send("x");
  // Both conditions are needed: the menu has to be back on the normal screen, not merely have its
  // text found while the player's screen is still up.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return !s.altScreen() && testing::menuShown(s); }))
      << dump(p.screen());
  p.send("\x1b");
  const auto status = p.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // The farewell, 28 characters long, stands on the row where the file names were.
  EXPECT_EQ(p.screen().rowText(3).substr(0, 28), "Thank You For Using MOVIRAK.");
}

TEST(Installed, CmakeInstallIntoAPrefixRunsWithAndWithoutItOnPath) {
  TempDir prefix;
  // --prefix overrides the prefix the build was configured with, so nothing is written to the
  // system's own folders.
  const auto install = testing::runProcess("/usr/bin/cmake", {"--install", buildDir, "--prefix", prefix.path().string()},
                                           buildDir, plainEnvironment);
  ASSERT_EQ(install.exitCode, 0) << install.output << install.errors;
  // EXPECT rather than ASSERT, so that one run names every file that is absent.
  for (const char* file : installedFiles) EXPECT_TRUE(fs::exists(prefix.path() / file)) << file;
  // Run by full path first, then with its folder on PATH: finding the helper and the player must
  // not depend on PATH.
  playsFromTheMenu(prefix.path() / "bin", "");
  playsFromTheMenu(prefix.path() / "bin", (prefix.path() / "bin").string());

  // Moved elsewhere as a whole, it still finds its helper and its player.
  TempDir moved;
  // The recursive copy puts the contents of the prefix into the new usr folder, so bin becomes
  // usr/bin, and the permissions that make the programs executable come along.
  fs::copy(prefix.path(), moved.path() / "usr", fs::copy_options::recursive);
  playsFromTheMenu(moved.path() / "usr" / "bin", "");
}

TEST(Installed, DebianPackageExtractedIntoAScratchRootRuns) {
  TempDir out;
  const auto pack = testing::runProcess("/usr/bin/cpack", {"--config", buildDir + "/CPackConfig.cmake", "-G", "DEB",
                                                           "-B", out.path().string()},
                                        buildDir, plainEnvironment);
  ASSERT_EQ(pack.exitCode, 0) << pack.output << pack.errors;
  fs::path deb;
  // CPack leaves its working folder beside the package, so the entry is picked by its extension;
  // deb stays empty if there is none.
  for (const auto& entry : fs::directory_iterator(out.path())) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << pack.output;
  const auto fields = testing::runProcess("/usr/bin/dpkg-deb", {"--field", deb.string(), "Depends"}, out.path().string(),
                                          plainEnvironment);
  // Searched for rather than compared whole, as the package names and versions in Depends vary
  // with the system that builds it.
  EXPECT_NE(fields.output.find("libchafa"), std::string::npos) << "dependencies from the libraries linked: "
                                                                << fields.output;
  const auto recommends = testing::runProcess("/usr/bin/dpkg-deb", {"--field", deb.string(), "Recommends"},
                                              out.path().string(), plainEnvironment);
  // Asked for a single field, dpkg-deb prints the value without the field's name, so the whole
  // output can be compared, newline included.
  EXPECT_EQ(recommends.output, "bash-completion\n") << "what loads the completions it ships";
  // Debian's own checker finds nothing a package would have to fix.
  const auto lint = testing::runProcess("/usr/bin/lintian", {"--fail-on", "error,warning", "--tag-display-limit", "0",
                                                             deb.string()},
                                        out.path().string(), plainEnvironment);
  EXPECT_EQ(lint.exitCode, 0) << lint.output << lint.errors;
  // The tags are looked for in the text as well, so a warning or error printed fails the test
  // whatever the exit status was.
  EXPECT_EQ(lint.output.find("W: "), std::string::npos) << lint.output;
  EXPECT_EQ(lint.output.find("E: "), std::string::npos) << lint.output;

  TempDir root;
  // -x only unpacks: it needs no root, runs no maintainer scripts and leaves the system's package
  // database alone.
  const auto extract =
      testing::runProcess("/usr/bin/dpkg", {"-x", deb.string(), root.path().string()}, out.path().string(), plainEnvironment);
  ASSERT_EQ(extract.exitCode, 0) << extract.errors;
  // The package installs under /usr, so the same list holds one folder further down.
  for (const char* file : installedFiles) EXPECT_TRUE(fs::exists(root.path() / "usr" / file)) << file;
  // Something to play once installed: the demo animations, written where the user says.
  TempDir home;
  const fs::path bin = root.path() / "usr" / "bin";
  // The relative folder name is used again by quickfli below; both runs are given home, so both
  // mean the same files.
  const auto demo = testing::runProcess((bin / "movirak-demo").string(), {"fli-demo"}, home.path().string(),
                                        plainEnvironment);
  ASSERT_EQ(demo.exitCode, 0) << demo.errors;
  const auto info = testing::runProcess((bin / "quickfli").string(), {"--info", "fli-demo/PLASMA.FLI"},
                                        home.path().string(), plainEnvironment);
  // rfind from position 0 can match only at the very start, so this is a prefix test. The format
  // told is FLC although the file's name ends in .FLI.
  EXPECT_EQ(info.output.rfind("fli-demo/PLASMA.FLI: FLC, ", 0), 0u) << info.output << info.errors;
  playsFromTheMenu(root.path() / "usr" / "bin", "");
}

}  // namespace
}  // namespace movirak
