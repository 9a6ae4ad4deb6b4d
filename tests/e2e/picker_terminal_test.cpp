// The real movirak in a pseudo-terminal, read back through libvterm.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/picker_session.h"
#include "support/run_process.h"

namespace movirak {
namespace {

namespace fs = std::filesystem;
using testing::EmulatedTerminal;
using testing::menuShown;
using testing::PickerSession;
using testing::LaunchOptions;
using testing::PtyProcess;

// Columns count from 1, so 0 is free to mean a wholly blank row, and callers use that as their
// emptiness check. A row holding "  as the PLAY.EXE program" gives 3.
int firstNonBlank(const EmulatedTerminal& screen, int row) {
  for (int column = 1; column <= screen.columns(); ++column) {
    if (screen.glyph(row, column) != " ") return column;
  }
  return 0;
}

// Compares the two stty dumps that the shell in PickerSession::start writes around movirak. Call
// it after the process has ended, because "after" is written once movirak has returned. The check
// that "before" is not empty matters: stty's errors are discarded, so two failed dumps would
// otherwise compare equal.
void expectCooked(const PickerSession& session) {
  const auto [before, after] = session.lineSettings();
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before) << "the terminal's mode is restored exactly";
}

// Expects a terminal of exactly 80 columns and at least 25 rows. The title starts at column 1
// here, while the menu has it at column 34, so this check cannot pass on a menu left standing.
void expectFarewellScreen(const EmulatedTerminal& s) {
  // The title is 13 characters long; the 14th, a blank, proves that nothing follows it directly.
  // The other prefixes with a trailing blank work the same way.
  EXPECT_EQ(s.rowText(1).substr(0, 14), "M O V I R A K ");
  EXPECT_EQ(s.rowText(2), std::string() + [] {
    std::string rule;
    for (int i = 0; i < 80; ++i) rule += "\u2500";
    return rule;
  }());
  EXPECT_EQ(s.rowText(3).substr(0, 29), "Thank You For Using MOVIRAK. ");
  EXPECT_EQ(firstNonBlank(s, 4), 0);
  EXPECT_EQ(s.rowText(5).substr(0, 15), "Veltharion Co. ");
  // Rows 6 to 8 are held to start at column 1 without fixing their wording; the rows below them
  // must be empty, which is why the cursor is later expected on row 9.
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(firstNonBlank(s, row), 1) << row;
  for (int row = 9; row <= 25; ++row) EXPECT_EQ(firstNonBlank(s, row), 0) << row;
  EXPECT_EQ(s.foreground(1, 1), 15);
  EXPECT_EQ(s.background(1, 1), 0);
  EXPECT_EQ(s.foreground(2, 80), 15);
  for (int row : {3, 5, 6, 7, 8}) {
    EXPECT_EQ(s.foreground(row, 1), 7) << row;
    EXPECT_EQ(s.background(row, 1), 0) << row;
  }
  EXPECT_FALSE(s.blink(3, 1));
}

// Stops at row 7, the last row of this screen. Whatever stands below is the reason from standard
// error, which expectReason compares, so a change in a reason does not disturb this check.
void expectNoFilesScreen(const EmulatedTerminal& s) {
  EXPECT_EQ(s.rowText(1).substr(0, 14), "M O V I R A K ");
  EXPECT_EQ(s.glyph(2, 1), "\u2500");
  EXPECT_EQ(s.glyph(2, 80), "\u2500");
  EXPECT_EQ(s.rowText(3).substr(0, 20), "No Fli Files Found. ");
  EXPECT_EQ(firstNonBlank(s, 4), 0);
  EXPECT_EQ(s.rowText(5).substr(0, 43), "This program MUST be in the same directory ");
  EXPECT_EQ(s.rowText(6).substr(0, 40), "  as the PLAY.EXE program, and the FLI  ");
  EXPECT_EQ(s.rowText(7).substr(0, 19), "  animation files. ");
  // The heading in row 3 is bright (15) here, whereas the same row of the farewell screen is 7;
  // the two screens share the title and rule but not this.
  for (int row : {1, 3}) EXPECT_EQ(s.foreground(row, 1), 15) << row;
  for (int row : {5, 6, 7}) EXPECT_EQ(s.foreground(row, 1), 7) << row;
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(s.background(row, 1), 0) << row;
}

// cursorRow 0: wherever a message below the screen left it.
void expectEndedCleanly(const PickerSession& session, int cursorRow) {
  PtyProcess& process = *session.process;
  // The wait comes before the screen is looked at, so the checks see the final state. The status
  // is that of the shell around movirak, which passes movirak's own on with "exit $status".
  const auto status = process.waitExit();
  // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EmulatedTerminal& s = process.screen();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(s.autowrap());
  EXPECT_FALSE(s.altScreen());
  // The row follows from what was printed last: the farewell text ends in row 8, so the cursor is
  // in 9; the no-files screen ends in row 7, so it is in 8 without a reason, 9 after a reason of
  // one line and 10 after one of two.
  if (cursorRow != 0) {
    EXPECT_EQ(s.cursorRow(), cursorRow);
  }
  EXPECT_EQ(s.cursorColumn(), 1) << dump(s);
  // Needs the "before" and "after" files, so this helper suits sessions begun through start() or
  // startWith(). Tests that launch movirak in another way check the exit by themselves.
  expectCooked(session);
}

// The one line of standard error under the no-files screen that says why.
void expectReason(const EmulatedTerminal& s, const std::string& reason) {
  // Joining the rows undoes the wrapping at the terminal's width, since rowText keeps the blanks
  // of a row. Comparing the whole remainder, not a part of it, also proves that nothing else was
  // printed there.
  std::string below;
  for (int row = 8; row <= s.rows(); ++row) below += s.rowText(row);
  // On wholly blank rows find_last_not_of gives npos, and npos + 1 is 0, so everything is erased
  // and the comparison shows an empty reason.
  below.erase(below.find_last_not_of(' ') + 1);
  EXPECT_EQ(below, "movirak: " + reason);
}

TEST(PickerTerminal, BannerAndFirstBoxWhileTheListingRuns) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec(true));
  // The box's last corner is the last thing drawn before the listing runs.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.glyph(22, 50) == "\u255d" && t.cursorVisible(); }))
      << dump(p.screen());
  EmulatedTerminal& s = p.screen();
  const struct {
    int row, column, foreground;
    const char* text;
  } banner[] = {
      {5, 21, 15, "\u2550"}, {6, 34, 14, "M O V I R A K"}, {7, 21, 15, "\u2550"}, {8, 34, 12, "Version 1.0"},
      {10, 30, 12, "V e l t h a r i o n"}, {11, 21, 15, "\u2550"},
  };
  for (const auto& line : banner) {
    EXPECT_EQ(firstNonBlank(s, line.row), line.column) << "row " << line.row;
    EXPECT_EQ(s.glyph(line.row, line.column), std::string(line.text).substr(0, s.glyph(line.row, line.column).size()));
    EXPECT_EQ(s.foreground(line.row, line.column), line.foreground) << "row " << line.row;
    EXPECT_EQ(s.background(line.row, line.column), 1) << "row " << line.row;
    EXPECT_EQ(s.background(line.row, 1), 1) << "row " << line.row;
  }
  // The rule runs from column 21 to 58; the blank at 59 fixes its end.
  EXPECT_EQ(s.glyph(5, 58), "\u2550");
  EXPECT_EQ(s.glyph(5, 59), " ");
  // Row 9 is held to its colour alone, wherever its text starts.
  EXPECT_NE(firstNonBlank(s, 9), 0);
  EXPECT_EQ(s.foreground(9, firstNonBlank(s, 9)), 12);
  // The box: columns 28-50, only the message blinking.
  EXPECT_EQ(firstNonBlank(s, 20), 28);
  EXPECT_EQ(s.glyph(20, 28), "\u2554");
  EXPECT_EQ(s.glyph(20, 50), "\u2557");
  EXPECT_EQ(s.glyph(21, 28), "\u2551");
  EXPECT_EQ(s.glyph(22, 50), "\u255d");
  EXPECT_TRUE(s.blink(21, 30));
  EXPECT_EQ(s.foreground(21, 30), 15);
  EXPECT_FALSE(s.blink(21, 28));
  EXPECT_EQ(s.foreground(21, 28), 7);
  EXPECT_EQ(s.background(25, 80), 1) << "the whole screen is blue";
  EXPECT_TRUE(s.cursorVisible()) << "shown while the command runs";

  // Drops the output of the first box, so that the search below covers what came after the listing
  // was released.
  p.takeOutput();
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  // The second box may be painted over before the screen is polled, so it is looked for in the raw
  // output and not on the emulated screen.
  EXPECT_NE(p.takeOutput().find("Sorting Files....Please Wait"), std::string::npos)
      << "the second box is shown before the menu";
  EXPECT_EQ(p.screen().rowText(3).substr(0, 3), "ONE");
  EXPECT_FALSE(fs::exists(session.animations.path() / "~"));
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

// Covers the bundled interpreter's filter and the picker's sort together, with names in mixed case
// and several entries that must not appear.
TEST(PickerTerminal, RealInterpreterFindsAndSortsTheAnimations) {
  PickerSession session;
  session.addFiles({"zeta.fli", "BETA.FLI", "Alpha.Fli", "GAMMA.FLI", "long_name_here.fli", "NOTES.TXT", ".HID.FLI"});
  fs::create_directory(session.animations.path() / "SUB.FLI");
  PtyProcess& p = session.start();  // no COMSPEC: the bundled interpreter
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  // Names stand 14 columns apart and sort without regard to case, so "zeta" comes last at column
  // 43. The 16 blanks after it reach column 62, past column 57 where a fifth name would start: the
  // long name, the text file, the hidden file and the folder SUB.FLI are all left out.
  EXPECT_EQ(p.screen().rowText(3).substr(0, 62),
            "Alpha         BETA          GAMMA         zeta" + std::string(16, ' '));
  EXPECT_FALSE(fs::exists(session.animations.path() / "~"));
  p.send("\x1b");
  expectEndedCleanly(session, 9);
  expectFarewellScreen(p.screen());
}

// Twelve names make two full rows of five and a last row of two, so that wrapping can be seen both
// along the list and up and down it.
TEST(PickerTerminal, GridBarAndEveryNavigationKey) {
  PickerSession session;
  std::vector<std::string> names;
  // The zero in front keeps the sorted order equal to the numeric one; without it F10 would come
  // before F2.
  for (int i = 1; i <= 12; ++i) names.push_back("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".FLI");
  session.addFiles(names);
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EmulatedTerminal& s = p.screen();
  EXPECT_EQ(s.rowText(3).substr(0, 60), "F01           F02           F03           F04           F05 ");
  EXPECT_EQ(s.rowText(5).substr(0, 32), "F11           F12               ");

  // Where the bar stands: eight white-on-red cells.
  const auto barAt = [&](int row, int column) {
    // The returned lambda outlives this call, so it holds row and column by value. Colour numbers
    // are in VGA order, where 4 is red and 1 is blue.
    return [row, column](EmulatedTerminal& t) {
      for (int c = column; c < column + 8; ++c) {
        if (t.foreground(row, c) != 15 || t.background(row, c) != 4) return false;
      }
      // The cells on both sides must be blue, so a bar wider than eight cells, or an old one not
      // wiped, fails. Column 1 has no left neighbour to look at.
      return t.background(row, column + 8) == 1 && (column == 1 || t.background(row, column - 1) == 1);
    };
  };
  ASSERT_TRUE(p.waitUntil(barAt(3, 1)));
  // Each entry starts from where the one before it left the bar. Up and Down move by five and wrap
  // around the 12 names: Up from 1 gives 1 - 5 + 12 = 8, at row 4, column 29; Down from 11 gives
  // 16 - 12 = 4, at row 3, column 43. Home, End and Up also appear in their second encodings.
  const struct {
    const char* key;
    int row, column;
  } moves[] = {
      {"\x1b[C", 3, 15}, {"\x1b[D", 3, 1}, {"\x1b[D", 5, 15}, {"\x1b[H", 3, 1},  {"\x1b[F", 5, 15},
      {"\x1b[C", 3, 1},  {"\x1bOA", 4, 29}, {"\x1b[B", 3, 1},  {"\x1b[B", 4, 1},  {"\x1b[B", 5, 1},
      {"\x1b[B", 3, 43}, {"\x1b[A", 5, 1},  {"\x1b[1~", 3, 1}, {"\x1b[4~", 5, 15},
  };
  // Waiting for the bar after each key ties a failure to one key. It works because no two
  // neighbouring entries of the table name the same place.
  for (const auto& move : moves) {
    p.send(move.key);
    ASSERT_TRUE(p.waitUntil(barAt(move.row, move.column)))
        << ::testing::PrintToString(std::string(move.key)) << "\n" << dump(s);
  }
  // Keys outside the table change nothing; then Home proves the menu still listens.
  p.send("x\t\x7f\x1b[5~\x1b[6~\x1b[3~\x1bOP\x1b[2~");
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil(barAt(3, 1))) << "Right from 12 wraps to 1 only if nothing else moved it\n" << dump(s);

  // Enter plays the selection, then a fresh menu with the bar on entry 1.
  ASSERT_TRUE(session.freshMenuAfter("\x1b[C\x1b[C\r")) << dump(s);
  ASSERT_TRUE(p.waitUntil(barAt(3, 1))) << dump(s);
  // Two Rights from entry 1 select F03. The single DIR line shows that coming back from the player
  // does not list the folder again.
  EXPECT_EQ(session.loggedCommands(), (std::vector<std::string>{"DIR *.FLI >~", "QUICKFLI F03.FLI"}));
  EXPECT_EQ(s.rowText(3).substr(0, 3), "F01");
  // The cell of the name just played is back in the normal colour, so the old bar position has not
  // been kept.
  EXPECT_EQ(s.foreground(3, 29), 7);

  p.send("\x1b");
  expectEndedCleanly(session, 9);
  expectFarewellScreen(s);
}

// Guards against repainting the whole screen for one key: moving the bar has to touch just the old
// and the new cell.
TEST(PickerTerminal, HighlightMoveCostsTensOfBytes) {
  PickerSession session;
  session.addFiles({"A.FLI", "B.FLI", "C.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec());
  // The menu, then the questions it asks the terminal once it is drawn.
  std::string shown;
  // Output has to be gathered, because takeOutput hands over each piece once and the question may
  // arrive split over several polls. Reading up to the question also empties the buffer, so the
  // size measured below belongs to the Right key alone.
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& t) {
    return menuShown(t) && (shown += p.takeOutput()).find("\x1b[c") != std::string::npos;
  }));
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 15) == 4; }));
  EXPECT_LE(p.takeOutput().size(), 50u);
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

// With no names the menu still comes up, and its single position has an empty name. Right and Home
// must leave it there, and Enter then plays that name plus the extension, ".FLI".
TEST(PickerTerminal, EmptyListShowsABlankBarAndPlaysTheEmptyName) {
  PickerSession session;
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return menuShown(t) && t.background(3, 1) == 4; }))
      << dump(p.screen());
  EmulatedTerminal& s = p.screen();
  EXPECT_EQ(firstNonBlank(s, 3), 0);
  EXPECT_EQ(s.background(3, 8), 4);
  EXPECT_EQ(s.background(3, 9), 1);
  ASSERT_TRUE(session.freshMenuAfter("\x1b[C\x1b[H\r")) << dump(s);
  // The last entry is compared because the log begins with the DIR command of the listing.
  EXPECT_EQ(session.loggedCommands().back(), "QUICKFLI .FLI");
  p.send("\x1b[F");  // End with nothing listed: a position without a place
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(s);
  // Row 8 is directly under the no-files screen: this way of ending prints no reason.
  expectEndedCleanly(session, 8);
  expectNoFilesScreen(s);
}

// The grid holds 20 rows of five names, on rows 3 to 22. The counts lie at that limit, just past
// it and well past it, and the outcome has to be the same for all of them.
TEST(PickerTerminal, MoreThan100NamesShowTheFirst100AndEndReachesTheHundredth) {
  for (const int count : {100, 101, 109, 110, 150}) {
    PickerSession session;
    std::vector<std::string> names;
    // Numbers from 1000 up all have four digits, so they sort in numeric order, and entry 100 is
    // N1099 however many files follow it.
    for (int i = 0; i < count; ++i) names.push_back("N" + std::to_string(1000 + i) + ".FLI");
    session.addFiles(names);
    PtyProcess& p = session.startWith(session.recordingComspec());
    ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
    // This needs a wait of its own: menuShown can already hold while the right end of row 22 is
    // still to be painted.
    ASSERT_TRUE(p.waitForText(22, "N1095         N1096         N1097         N1098         N1099")) << dump(p.screen());
    p.send("\x1b[F");  // End
    // Column 57 is the fifth cell of a row, 1 + 4 * 14. With 150 files End must still stop here,
    // at N1099, and not go on to N1149.
    ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(22, 57) == 4; })) << dump(p.screen());
    EmulatedTerminal& s = p.screen();
    EXPECT_EQ(s.rowText(22).substr(56, 8), "N1099   ") << "the bar is on entry 100";
    // Had the surplus names been printed past the bottom, the screen would have scrolled and the
    // title would have left row 1.
    EXPECT_EQ(s.rowText(1).substr(33, 13), "M O V I R A K") << "nothing scrolled: " << count;
    EXPECT_EQ(firstNonBlank(s, 23), 0) << count;
    EXPECT_EQ(firstNonBlank(s, 24), 0) << count;
    p.send("\x1b[C");  // Right from 100 wraps to the first
    ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 1) == 4; })) << dump(s);
    p.send("\x1b");
    expectEndedCleanly(session, 9);
  }
}

// Esc is also the first byte of the arrow and Home/End sequences, so a second Esc close behind the
// first must not be held back as the start of a longer key. Both go out in one write, so that they
// can arrive together.
TEST(PickerTerminal, EscPressedTwiceQuicklyEndsTheMenu) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitUntil(menuShown));
  p.send("\x1b\x1b");
  expectEndedCleanly(session, 9);
  expectFarewellScreen(p.screen());
}

// "&" separates commands in a DOS-style command line, so a name containing it must be refused
// before the interpreter is started, with a message in the last row and the menu still in use.
TEST(PickerTerminal, RefusedNameIsNeverHandedToTheInterpreter) {
  PickerSession session;
  session.addFiles({"A&B.FLI", "SAFE.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 18), "A&B           SAFE");
  p.send("\r");
  ASSERT_TRUE(p.waitForText(25, "This name cannot be handed to the COMSPEC interpreter as it stands."))
      << dump(p.screen());
  p.send("\x1b[C");
  // Moving the bar has to take the message away too; the blank in the first cell of row 25 shows
  // that it has gone.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 15) == 4 && t.rowText(25)[0] == ' '; }));
  p.send("\x1b");
  expectEndedCleanly(session, 9);
  // Read after the picker has ended, so a command started late would have been logged by now.
  EXPECT_EQ(session.loggedCommands(), (std::vector<std::string>{"DIR *.FLI >~"}));
}

TEST(PickerTerminal, NoFilesScreenAndWhyWhenTheInterpreterCannotRun) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  PtyProcess& p = session.startWith("/nonexistent/command");
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  // The reason is longer than one row, so the cursor's row depends on its wording and is not
  // checked.
  expectEndedCleanly(session, 0);
  expectNoFilesScreen(p.screen());
  expectReason(p.screen(),
               "no command interpreter: COMSPEC names \"/nonexistent/command\", which is no program by an absolute "
               "path or in the absolute folders of PATH");
}

// An interpreter that runs but writes no listing, and a listing that cannot
// be made at all: each reason names its cause, never the folder's rights.
TEST(PickerTerminal, TheReasonNamesWhyThereIsNoListing) {
  {
    PickerSession session;
    session.addFiles({"ONE.FLI"});
    // /bin/true succeeds without writing anything, so the exit status gives no hint; the picker
    // has to notice that the listing is missing.
    PtyProcess& p = session.startWith("/bin/true");
    ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
    expectEndedCleanly(session, 0);
    expectReason(p.screen(), "the command interpreter wrote no listing into \"~\": COMSPEC must name a DOS-style "
                             "interpreter, or be unset");
    EXPECT_FALSE(fs::exists(session.animations.path() / "~")) << "the run's own ~ is gone";
  }
  if (MOVIRAK_SANITIZED) return;  // the sanitizers' runtime needs descriptors of its own
  testing::TempDir animations;
  animations.write("ONE.FLI", "");
  LaunchOptions options;
  options.program = "/bin/sh";
  // The limit is set in a shell that then becomes movirak through exec, so movirak inherits it:
  // six descriptors, 0 to 5, three of them already taken by the standard streams. The path after
  // the script text arrives as $0.
  options.arguments = {"-c", "ulimit -n 6; exec \"$0\"", testing::binDir + "/movirak"};
  options.workingDirectory = animations.path().string();
  // Started without PickerSession, whose start() would replace this program and its arguments.
  PtyProcess p(options);
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  // The reason goes to standard error under the screen, so the exit is awaited before those rows
  // are read.
  ASSERT_TRUE(p.waitExit().has_value());
  expectReason(p.screen(), "the listing \"~\" cannot be made: too many open files");
}

// The interpreter could not make the listing: the reason is the cause it
// reported, never a blank entry that plays ".FLI".
TEST(PickerTerminal, AListingThatCannotBeMadeEndsWithItsCause) {
  {
    testing::TempDir animations;
    animations.write("ONE.FLI", "");
    LaunchOptions options;
    options.program = "/bin/sh";
    // With a file size limit of 0, "~" can still be created but not one byte can be written to it.
    // That is why the reason says "written" here and "made" in the test with too few descriptors.
    options.arguments = {"-c", "ulimit -f 0; exec \"$0\"", testing::binDir + "/movirak"};
    options.workingDirectory = animations.path().string();
    PtyProcess p(options);
    ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
    ASSERT_TRUE(p.waitExit().has_value());
    expectReason(p.screen(), "the listing \"~\" cannot be written: the file size limit is too small (ulimit -f)");
    EXPECT_FALSE(fs::exists(animations.path() / "~"));
  }
  testing::TempDir animations;
  animations.write("ONE.FLI", "");
  // The helper gives a whole command line, so its first word becomes the program and the rest
  // become the arguments.
  std::vector<std::string> command = testing::boundByPermissions(testing::binDir + "/movirak", animations.path().string());
  LaunchOptions options;
  options.program = command.front();
  options.arguments.assign(command.begin() + 1, command.end());
  options.workingDirectory = animations.path().string();
  // Without the read bit the folder can still be entered and files can be created in it, but its
  // names cannot be listed. That separates this cause from a folder in which "~" could not be
  // made.
  fs::permissions(animations.path(), fs::perms::owner_write | fs::perms::owner_exec);
  PtyProcess p(options);
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  ASSERT_TRUE(p.waitExit().has_value());
  // Gives the read bit back before the checks, so that the folder can be listed and cleared again.
  fs::permissions(animations.path(), fs::perms::owner_all);
  expectReason(p.screen(), "this folder cannot be read: its permissions do not let this user list it (ls -ld .)");
  EXPECT_FALSE(fs::exists(animations.path() / "~"));
}

// Neither a relative COMSPEC nor a bare name finds a program among the animations.
TEST(PickerTerminal, AProgramInTheAnimationsFolderNeverRunsAsTheInterpreter) {
  for (const std::string comspec : {"./movirak-command", "movirak-command", "sh"}) {
    PickerSession session;
    session.addFiles({"ONE.FLI"});
    // The file takes the name the lookup would hit: "./movirak-command" and "movirak-command" both
    // lead to the same file in the working folder.
    const std::string planted = session.animations.file(comspec == "sh" ? "sh" : "movirak-command");
    // A run would leave "ran" in the tools folder, outside the folder being listed. The stream is
    // a temporary, so the script is written out and closed at the end of this statement, before it
    // could be executed.
    std::ofstream(planted) << "#!/bin/sh\ntouch '" << session.tools.file("ran") << "'\n";
    fs::permissions(planted, fs::perms::owner_all);
    LaunchOptions options;
    options.environment["COMSPEC"] = comspec;
    // "." comes first in PATH, and the working folder is the one with the planted file, so an
    // ordinary PATH search would pick it. For "sh" the absolute folders can supply a program of
    // their own, so the reason is not compared here.
    options.environment["PATH"] = ".:/usr/bin:/bin";
    PtyProcess& p = session.start(options);
    ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << comspec << dump(p.screen());
    expectEndedCleanly(session, 0);
    EXPECT_FALSE(fs::exists(session.tools.path() / "ran")) << comspec;
  }
}

TEST(PickerTerminal, ATooShortListingLeavesNoTildeAndTheNextRunListsTheFiles) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  PtyProcess& p = session.startWith(session.listingComspec("\r\n a\r\n b\r\n c\r\n"));
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  expectEndedCleanly(session, 9);
  expectNoFilesScreen(p.screen());
  expectReason(p.screen(), "the listing \"~\" ended early: it is no DOS-style directory listing");
  EXPECT_FALSE(fs::exists(session.animations.path() / "~")) << "the run's own listing is gone";

  // Starting again replaces session.process and destroys the first PtyProcess, so p must not be
  // used from here on.
  PtyProcess& next = session.startWith(session.recordingComspec());
  ASSERT_TRUE(next.waitUntil(menuShown)) << dump(next.screen());
  EXPECT_EQ(next.screen().rowText(3).substr(0, 4), "ONE ");
  next.send("\x1b");
  expectEndedCleanly(session, 9);
}

// A window smaller than the screen says so on its last row, and every key
// still works: End and Enter play the last name, off the window.
TEST(PickerTerminal, ASmallWindowSaysTheSizeTheMenuNeedsAndKeysStillWork) {
  PickerSession session;
  session.addFiles({"A1.FLI", "A2.FLI", "A3.FLI", "A4.FLI", "A5.FLI", "A6.FLI", "A7.FLI", "A8.FLI", "A9.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.rows = 20;
  options.columns = 60;
  PtyProcess& p = session.start(options);
  ASSERT_TRUE(p.waitForText(20, "The menu needs 80 x 25; this window is 60 x 20.")) << dump(p.screen());
  p.send("\x1b[F\r");
  // Two log lines mean that the listing and then the player were run. The log is watched instead
  // of the screen because the window cannot show the whole menu.
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return session.loggedCommands().size() == 2; })) << dump(p.screen());
  EXPECT_EQ(session.loggedCommands().back(), "QUICKFLI A9.FLI");
  // Grown to the whole screen, the notice goes and the menu is whole.
  p.resize(25, 80);
  // At 25 by 80 menuShown takes its full-size branch and wants the last cell blue, which the size
  // notice's background would fail.
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(20).find("needs"), std::string::npos) << dump(p.screen());
  p.send("\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
}

// Keys typed while a command runs are the command's: an Esc typed then,
// which the command leaves unread, does not end the menu that comes back.
TEST(PickerTerminal, AnEscTypedWhileACommandRunsDoesNotEndTheMenu) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  // For DIR the script becomes the real interpreter through exec and never reaches the lines
  // below. For the player it creates "playing" and then waits for "go", so the test decides how
  // long the command runs.
  const std::string script =
      session.script("comspec", session.logsItsCommand() + "case \"$2\" in DIR*) exec '" + testing::binDir +
                                    "/movirak-command' \"$@\";; esac\n"
                                    "touch '" + session.tools.file("playing") + "'\n"
                                    "while [ ! -e '" + session.tools.file("go") + "' ]; do sleep 0.01; done\n");
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  p.send("\r");
  // The Esc is sent after this file has appeared, so it is certain to be typed while the command
  // runs and not while the menu is still reading keys.
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return fs::exists(session.tools.path() / "playing"); }));
  p.send("\x1b");
  session.tools.write("go", "");
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  // Still the menu: Right moves the bar.
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.background(3, 15) == 4; })) << dump(p.screen());
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

// Within GNU screen, which would show it as text on the menu, no DECRQSS is asked.
TEST(PickerTerminal, WithinGnuScreenNoQuestionShowsOnTheMenu) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  LaunchOptions options;
  // STY is the variable that GNU screen sets for the programs in its windows. Assigning the map as
  // a whole leaves these three entries as the environment options.
  options.environment = {{"COMSPEC", session.recordingComspec()}, {"STY", "4242.pts-0.host"}, {"TERM", "screen"}};
  PtyProcess& p = session.start(options);
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  // "\x1bP" opens a device control string, the form in which a DECRQSS request is sent.
  EXPECT_EQ(p.takeOutput().find("\x1bP"), std::string::npos);
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

// A folder named on the command line is shown as if the picker started there.
TEST(PickerTerminal, AFolderNamedIsShownAsIfStartedThere) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.program = testing::binDir + "/movirak";
  options.arguments = {session.animations.path().string()};
  // Starting in the tools folder makes the argument count: a picker that ignored it would find no
  // animations there.
  options.workingDirectory = session.tools.path().string();
  options.environment = {{"COMSPEC", session.recordingComspec()}};
  // The process is put in place directly, because start() would overwrite the program and the
  // working folder. With it set, freshMenuAfter works as usual, but there are no stty dumps, so
  // just the exit is awaited at the end.
  session.process = std::make_unique<PtyProcess>(options);
  PtyProcess& p = *session.process;
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 17), "ONE           TWO");
  ASSERT_TRUE(session.freshMenuAfter("\x1b[C\r")) << dump(p.screen());
  EXPECT_EQ(session.loggedCommands().back(), "QUICKFLI TWO.FLI");
  p.send("\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
  EXPECT_FALSE(fs::exists(session.animations.path() / "~")) << "the listing is made and removed there";
}

// Keys typed ahead of the first screen, while the listing is made, are the
// menu's: Right and Enter play the second animation. The listing waits for
// a file that the test makes once the keys are typed.
TEST(PickerTerminal, KeysTypedBeforeTheFirstScreenAreKept) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  // The script announces with "listing" that it is running and holds until "go" exists, so the
  // keys below are surely sent before there is any menu to read them.
  const std::string script =
      session.script("comspec", session.logsItsCommand() + "case \"$2\" in DIR*) touch '" +
                                    session.tools.file("listing") + "'\n"
                                    "  while [ ! -e '" + session.tools.file("go") + "' ]; do sleep 0.01; done\n"
                                    "  exec '" + testing::binDir + "/movirak-command' \"$@\";; esac\n");
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return fs::exists(session.tools.path() / "listing"); }));
  p.send("\x1b[C\r");
  session.tools.write("go", "");
  // The second log line is the player's command. It can appear only if Right and Enter survived
  // the start-up, as no further key is sent.
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return session.loggedCommands().size() == 2; })) << dump(p.screen());
  EXPECT_EQ(session.loggedCommands().back(), "QUICKFLI TWO.FLI");
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

// Ctrl-C typed while a slow listing runs ends the interpreter by SIGINT:
// the reason under "No Fli Files Found" says the listing was interrupted.
TEST(PickerTerminal, ACtrlCTypedDuringTheListingIsSaidToHaveInterruptedIt) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  // exec turns the shell into sleep, so the interpreter's own process is what SIGINT ends and no
  // shell in between can turn that into an ordinary exit status.
  const std::string script = session.script("comspec", "touch '" + session.tools.file("listing") + "'\nexec sleep 60\n");
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return fs::exists(session.tools.path() / "listing"); }));
  // This is typed at the terminal, not sent with kill: while a command runs, the terminal turns
  // Ctrl-C into SIGINT. At the menu the same byte is a plain key.
  p.send("\x03");
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  expectEndedCleanly(session, 0);
  expectReason(p.screen(), "the listing was interrupted: the command interpreter ended by SIGINT");
}

// SIGTERM while the listing runs: the interpreter has written part of "~"
// and sleeps; the signal is passed on to it, and the picker ends by the
// signal with its "~" gone.
TEST(PickerTerminal, ATerminatedRunLeavesNoTildeAndTheNextRunListsTheFiles) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  const std::string script = session.tools.file("slow");
  // "written" is touched after the partial listing, so once it exists "~" is certain to be there
  // for the picker to remove.
  std::ofstream(script) << "#!/bin/sh\nprintf 'partial\\r\\n' > '~'\ntouch '" << session.tools.file("written")
                        << "'\nexec sleep 60\n";
  fs::permissions(script, fs::perms::owner_all);
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return fs::exists(session.tools.path() / "written"); }));
  // Goes to movirak itself, the child of the shell, so the shell survives to record the settings
  // and report the status.
  ASSERT_EQ(kill(session.pickerPid(), SIGTERM), 0);
  const auto status = p.waitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value()) << "the picker waits no longer than its interpreter";
  // A shell reports a child ended by signal n as 128 + n, so SIGTERM, 15, gives 143.
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
  expectCooked(session);
  EXPECT_FALSE(fs::exists(session.animations.path() / "~"));

  // Replaces the first process, so p is no longer valid. The menu appearing shows that no leftover
  // "~" stops this run.
  PtyProcess& next = session.startWith(session.recordingComspec());
  ASSERT_TRUE(next.waitUntil(menuShown)) << dump(next.screen());
  next.send("\x1b");
  expectEndedCleanly(session, 9);
}

// The race made certain: a stand-in plants "~" as a hard link to another
// file after the picker's check, right before the real interpreter writes.
// The "~" the picker made for the listing is swapped for a hard link to
// another file before the interpreter opens it: nothing is written through it.
TEST(PickerTerminal, AHardLinkPlantedBeforeTheListingIsNeverWrittenThrough) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  session.tools.write("precious", "keep me");
  const std::string script = session.tools.file("racer");
  // A hard link needs both names on one filesystem, so the tools and animations folders must share
  // one. After the swap exec hands the same arguments to the real interpreter, which then finds
  // the link in place of the picker's "~".
  std::ofstream(script) << "#!/bin/sh\nrm -f '~'\nln '" << session.tools.file("precious") << "' '~'\nexec '"
                        << testing::binDir << "/movirak-command' \"$@\"\n";
  fs::permissions(script, fs::perms::owner_all);
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  expectEndedCleanly(session, 0);
  // The wording on the screen is not the point here; the content of the linked file is. Opening it
  // for truncation would already have emptied it.
  EXPECT_EQ(session.tools.read("precious"), "keep me");
}

// A umask that takes the owner's write bit away still lets the listing be
// written, read and deleted, so that the next run is not stopped by it.
TEST(PickerTerminal, AUmaskWithoutTheOwnersWriteBitLeavesNoTilde) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.program = "/bin/sh";
  // 0277 takes away the owner's write bit and all rights of group and others: a file requested
  // with mode 0666 comes out as 0400, which its owner can read but not open again for writing.
  options.arguments = {"-c", "umask 0277; exec \"$0\"", testing::binDir + "/movirak"};
  options.workingDirectory = session.animations.path().string();
  session.process = std::make_unique<PtyProcess>(options);
  PtyProcess& p = *session.process;
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 17), "ONE           TWO");
  EXPECT_FALSE(fs::exists(session.animations.path() / "~"));
  p.send("\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
}

// A "~" that was there before the run belongs to the user, so the picker has to stop before it
// starts the interpreter and must not write to or delete the file.
TEST(PickerTerminal, ExistingTildeIsLeftAloneAndTheListingNeverRuns) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  session.animations.write("~", "the user's own file");
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitForText(3, "No Fli Files Found.")) << dump(p.screen());
  expectEndedCleanly(session, 10);  // the reason takes two lines
  expectReason(p.screen(), "a file called \"~\" is already here, and is left as it is; remove it (rm ./~) or "
                           "start in another folder");
  EXPECT_EQ(session.animations.read("~"), "the user's own file");
  EXPECT_TRUE(session.loggedCommands().empty());
}

// Three runs with a pipe as standard input: a lone Esc, an arrow sequence that has to be read as
// separate bytes, and an Enter followed by the end of the input.
TEST(PickerTerminal, PipedInputIsReadByteByByteAndItsEndEndsTheRun) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.pipedInput = std::string("\x1b");
  session.start(options);
  PtyProcess& p = *session.process;
  // The settings are not compared in these runs: stty reads them from standard input, which is no
  // terminal here, so the dumps would be empty and expectCooked would fail.
  ASSERT_TRUE(p.waitExit().has_value());
  expectFarewellScreen(p.screen());

  PickerSession ended;
  ended.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions quiet;
  quiet.environment["COMSPEC"] = ended.recordingComspec();
  quiet.pipedInput = std::string("\x1b[C");  // three keys: Esc, '[', 'C' are not Right here
  ended.start(quiet);
  ASSERT_TRUE(ended.process->waitExit().has_value());
  expectFarewellScreen(ended.process->screen());

  PickerSession exhausted;
  exhausted.addFiles({"ONE.FLI"});
  LaunchOptions none;
  none.environment["COMSPEC"] = exhausted.recordingComspec();
  none.pipedInput = std::string("\r");  // Enter, then the input is gone
  PtyProcess& q = exhausted.start(none);
  // Running out of input ends the picker with status 0, like Esc, but without the farewell screen:
  // the checks below want the last screen left as it was, with cursor and autowrap back on.
  const auto status = q.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(exhausted.loggedCommands(), (std::vector<std::string>{"DIR *.FLI >~", "QUICKFLI ONE.FLI"}));
  EXPECT_TRUE(menuShown(q.screen()) || q.screen().rowText(1).find("M O V I R A K") != std::string::npos);
  EXPECT_EQ(q.screen().rowText(3).find("Thank You"), std::string::npos) << "no closing screen";
  EXPECT_TRUE(q.screen().cursorVisible());
  EXPECT_TRUE(q.screen().autowrap());
}

// Closed is not the same as empty: reading a closed descriptor fails instead of reporting an end.
// Both must end the run with status 0 and no farewell, and not leave it waiting for a key.
TEST(PickerTerminal, ClosedStandardInputIsInputThatHasRunOut) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  LaunchOptions options;
  options.program = "/bin/sh";
  // "<&-" closes descriptor 0 before exec, so movirak starts without it. The next file a process
  // opens gets the lowest free number, which would then be 0.
  options.arguments = {"-c", "exec \"$0\" <&-", testing::binDir + "/movirak"};
  options.workingDirectory = session.animations.path().string();
  options.environment["COMSPEC"] = session.recordingComspec();
  PtyProcess p(options);
  const auto status = p.waitExit();
  ASSERT_TRUE(status.has_value()) << "still waiting for a key: " << dump(p.screen());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(p.screen().cursorVisible());
  EXPECT_TRUE(p.screen().autowrap());
  EXPECT_EQ(p.screen().rowText(3).find("Thank You"), std::string::npos) << "no closing screen";
}

// Goes from a window slightly too small to one larger than the screen and then to a very small
// one, with the same picker running throughout.
TEST(PickerTerminal, SmallerAndResizedTerminalsShowThePartThatFits) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI", "THREE.FLI", "FOUR.FLI", "FIVE.FLI", "SIX.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.rows = 24;
  options.columns = 70;
  PtyProcess& p = session.start(options);
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EmulatedTerminal& s = p.screen();
  EXPECT_EQ(s.rowText(3).substr(0, 61), "FIVE          FOUR          ONE           SIX           THREE");
  EXPECT_EQ(s.rowText(4).substr(0, 3), "TWO");

  p.resize(30, 100);
  // The repaint clears the whole terminal to its own colours, then ends with the screen's last cell.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) {
    // Column 81 lies outside the 80-column screen and must have the terminal's default background,
    // -1, while the last cell of the screen is blue.
    return t.background(2, 81) == -1 && t.background(25, 80) == 1 && t.glyph(2, 80) == "\u2500";
  })) << dump(s);
  EXPECT_EQ(s.glyph(2, 81), " ");
  p.resize(12, 40);
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 15) == 4; })) << dump(s);
  // A window of 40 columns has room for the three names starting at columns 1, 15 and 29; the two
  // further right are cut off.
  EXPECT_EQ(s.rowText(3).substr(0, 33), "FIVE          FOUR          ONE  ");
  // A fatal failure inside endWithEsc returns from that method alone; the wrapper makes it end
  // this test too.
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
  EXPECT_TRUE(s.cursorVisible());
}

// The default action of every signal in the list ends the process, so each must put the terminal
// back first and then still end the picker.
TEST(PickerTerminal, TerminationAndCrashSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                     SIGXFSZ, SIGPIPE, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    PickerSession session;
    session.addFiles({"ONE.FLI"});
    PtyProcess& p = session.startWith(session.recordingComspec());
    ASSERT_TRUE(p.waitUntil(menuShown));
    ASSERT_EQ(kill(session.pickerPid(), signal), 0);
    const auto status = p.waitExit();
    ASSERT_TRUE(status.has_value());
    // SIGSEGV, 11, is reported by the shell as 139. A picker that cleaned up and then exited with
    // a status of its own would not match.
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signal) << "ended by the signal itself: " << signal;
    EXPECT_TRUE(p.screen().cursorVisible()) << signal;
    EXPECT_TRUE(p.screen().autowrap()) << signal;
    expectCooked(session);
  }
}

// Under a shell with job control, as a user runs it: Ctrl-Z's SIGTSTP
// hands the terminal back cooked, and fg takes it again, raw and repainted.
TEST(PickerTerminal, SuspendAndResumeUnderAJobControlShell) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.program = "/bin/bash";
  // "-m" turns on job control in a bash that is not interactive, so a stopped movirak gives
  // control back to the script. It then dumps the settings, prints STOPPED and waits in "read
  // line" until the test lets it reach fg.
  options.arguments = {"-m", "-c",
                       "stty -g > '" + session.tools.file("before") + "'; \"$0\"; stty -g > '" +
                           session.tools.file("stopped") + "'; echo STOPPED; read line; fg; stty -g > '" +
                           session.tools.file("after") + "'",
                       testing::binDir + "/movirak"};
  options.workingDirectory = session.animations.path().string();
  options.environment["COMSPEC"] = session.recordingComspec();
  session.process = std::make_unique<PtyProcess>(options);
  PtyProcess& p = *session.process;
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  ASSERT_EQ(kill(session.pickerPid(), SIGTSTP), 0);
  // STOPPED is printed after the dump, so the file read below is complete.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return testing::shows(t, "STOPPED"); })) << dump(p.screen());
  EXPECT_EQ(session.tools.read("stopped"), session.tools.read("before")) << "cooked while stopped";
  EXPECT_TRUE(p.screen().cursorVisible());
  // fg: the menu is drawn afresh, and keys work again.
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 15) == 4; })) << dump(p.screen());
  // The status seen here is that of the script's last command, the final stty, and not movirak's
  // own.
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
  EXPECT_EQ(session.tools.read("after"), session.tools.read("before"));
}

// NO_COLOR: the screens without colour, the bar in reverse video.
TEST(PickerTerminal, NoColorDrawsTheBarInReverseVideo) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.environment["NO_COLOR"] = "1";
  // Asks for 24-bit colour at the same time, to show that NO_COLOR wins over it.
  options.environment["COLORTERM"] = "truecolor";
  PtyProcess& p = session.start(options);
  // menuShown is of no use here, because it expects a coloured background in the last cell; the
  // title, the reversed bar and the hidden cursor take its place.
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) {
    return t.rowText(1).find("M O V I R A K") != std::string::npos && t.reverse(3, 1) && !t.cursorVisible();
  })) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 17), "ONE           TWO");
  EXPECT_FALSE(p.screen().reverse(3, 15));
  EXPECT_EQ(p.screen().exactColour(3, 1, false), -1) << "no colour, only reverse video";
  p.send("\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.reverse(3, 15) && !t.reverse(3, 1); }))
      << dump(p.screen());
  // "38;2;" begins a 24-bit foreground colour. Nothing was taken from the output before this, so
  // the search covers the whole run so far.
  EXPECT_EQ(p.takeOutput().find("38;2;"), std::string::npos);
  p.send("\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
}

// A terminal that says it keeps 24-bit colour (xterm does, without setting
// COLORTERM) gets the VGA colours exactly; one that does not, its own 16.
TEST(PickerTerminal, TheVgaColoursWhereTheTerminalSaysItHasThem) {
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct colour" : "16 colours");
    PickerSession session;
    session.addFiles({"ONE.FLI"});
    LaunchOptions options;
    options.environment["COMSPEC"] = session.recordingComspec();
    options.environment["TERM"] = "xterm";
    // The emulator stays silent, so that the test can give the answers itself and play either kind
    // of terminal.
    options.answersDeviceAttributes = false;
    PtyProcess& p = session.start(options);
    std::string seen;
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return (seen += p.takeOutput()).find("\x1b[c") != std::string::npos; }));
    // This DECRQSS request asks for the current text attributes. It is found in the output up to
    // the device attributes question, so it was sent before that one.
    EXPECT_NE(seen.find("\x1bP$qm\x1b\\"), std::string::npos) << "asked";
    // A reply beginning with 1$r is valid and repeats a 24-bit background, which shows that the
    // terminal kept it; 0$r refuses the request. The device attributes reply follows last, as
    // terminals answer in the order they were asked.
    p.send(std::string(direct ? "\x1bP1$r0;48:2::1:2:3m\x1b\\" : "\x1bP0$r\x1b\\") + "\x1b[?62;22c");
    // The menu was drawn before the question; an answer of 24-bit colour draws it again.
    const long blue = direct ? 0x0000AA : 0x1000000 + 4;
    // 0x1000000 lies above every 24-bit value, so a palette colour cannot be mistaken for an exact
    // one. Entry 4 is blue in the ANSI order, although background() calls the same blue 1.
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) { return menuShown(s) && s.exactColour(25, 80, false) == blue; }))
        << "the menu's blue: " << p.screen().exactColour(25, 80, false);
    p.send("\x1b");
    expectEndedCleanly(session, 0);
  }
}

// A terminal that never answers holds nothing back: the menu goes out
// before the picker asks its questions.
TEST(PickerTerminal, TheMenuIsDrawnBeforeTheTerminalIsAsked) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.answersDeviceAttributes = false;
  PtyProcess& p = session.start(options);
  std::string seen;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return (seen += p.takeOutput()).find("\x1b[c") != std::string::npos; }));
  // A missing name gives npos, the largest value, so the comparison fails then as well.
  EXPECT_LT(seen.find("TWO"), seen.find("\x1b[c")) << "the names before the question";
  // The question is never answered in this test, so the menu has to be complete and Esc has to
  // work without a reply.
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  p.send("\x1b");
  expectEndedCleanly(session, 0);
}

// NO_COLOR set but empty asks for nothing: the menu keeps its colours.
TEST(PickerTerminal, AnEmptyNoColorLeavesTheColours) {
  PickerSession session;
  session.addFiles({"ONE.FLI"});
  LaunchOptions options;
  options.environment["COMSPEC"] = session.recordingComspec();
  options.environment["NO_COLOR"] = "";
  PtyProcess& p = session.start(options);
  ASSERT_TRUE(p.waitUntil(menuShown)) << dump(p.screen());
  EXPECT_FALSE(p.screen().reverse(3, 1));
  EXPECT_EQ(p.screen().background(3, 1), 4) << "the bar in its own colour";
  p.send("\x1b");
  expectEndedCleanly(session, 0);
}

TEST(PickerTerminal, CtrlCIsAKeyNotASignal) {
  PickerSession session;
  session.addFiles({"ONE.FLI", "TWO.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec());
  ASSERT_TRUE(p.waitUntil(menuShown));
  p.send("\x03\x1c\x1b[C");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return t.background(3, 15) == 4; })) << dump(p.screen());
  p.send("\x1b");
  expectEndedCleanly(session, 9);
}

}  // namespace
}  // namespace movirak
