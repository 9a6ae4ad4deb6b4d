// The real quickfli in a pseudo-terminal, and the picker playing through it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "demo/animations.h"
#include "e2e/picker_session.h"
#include "fli/fli_encoder.h"
#include "fli/high_colour_writer.h"
#include "fli/little_endian.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;
using testing::LaunchOptions;
using testing::PtyProcess;
using testing::TempDir;

const std::string player = testing::binDir + "/quickfli";

std::unique_ptr<PtyProcess> startPlayer(const TempDir& dir, std::vector<std::string> arguments,
                                        std::map<std::string, std::string> environment = {},
                                        bool terminalAnswers = true) {
  LaunchOptions options;
  options.answersDeviceAttributes = terminalAnswers;
  options.program = player;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.path().string();
  options.environment = std::move(environment);
  return std::make_unique<PtyProcess>(options);
}

// Everything the screen shows, for telling frames apart.
std::string snapshot(const EmulatedTerminal& s) {
  std::string all;
  for (int row = 1; row <= s.rows(); ++row) {
    all += s.rowText(row);
    for (int column = 1; column <= s.columns(); ++column) all += static_cast<char>(s.foreground(row, column));
  }
  return all;
}

bool drawing(EmulatedTerminal& s) {
  return s.altScreen() && !s.cursorVisible() && s.rowText(12) != std::string(static_cast<std::size_t>(s.columns()), ' ');
}

void expectRestored(PtyProcess& p, int exitCode) {
  const auto status = p.waitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), exitCode);
  EXPECT_FALSE(p.screen().altScreen());
  EXPECT_TRUE(p.screen().cursorVisible());
  EXPECT_TRUE(p.screen().autowrap());
}

TEST(PlayerTerminal, DrawsFramesInSymbolsUntilAKey) {
  TempDir dir;
  dir.write("BOUNCE.fli", fli::encodeFli(demo::bouncingBall(), 3));
  auto p = startPlayer(dir, {"BOUNCE.FLI"});  // the extension in another case still finds it
  ASSERT_TRUE(p->waitUntil(drawing)) << dump(p->screen());
  const std::string first = snapshot(p->screen());
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return snapshot(s) != first; })) << "the ball never moved";
  // The picture is centred: 4:3 in 80 x 25 leaves the outer columns blank.
  EXPECT_EQ(p->screen().glyph(12, 1), " ");
  EXPECT_EQ(p->screen().glyph(12, 80), " ");
  p->send("q");
  expectRestored(*p, 0);
}

TEST(PlayerTerminal, OnceEndsByItself) {
  TempDir dir;
  std::vector<fli::Picture> frames = demo::plasma();
  frames.resize(3);
  dir.write("SHORT.FLI", fli::encodeFlc(frames, 20));
  auto p = startPlayer(dir, {"--once", "SHORT.FLI"});
  expectRestored(*p, 0);
}

bool statusIs(EmulatedTerminal& s, const std::string& start, bool paused) {
  const std::string line = s.rowText(s.rows());
  return line.rfind(start, 0) == 0 && (line.find("paused") != std::string::npos) == paused;
}

// Space pauses and goes on, "." shows one frame and stays paused, and the
// status line below the picture says where it stands.
TEST(PlayerTerminal, PauseStepAndTheStatusLine) {
  TempDir dir;
  dir.write("BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 3));
  const int frames = static_cast<int>(demo::bouncingBall().size());
  auto p = startPlayer(dir, {"--status", "BOUNCE.FLI"});
  ASSERT_TRUE(p->waitUntil([](EmulatedTerminal& s) { return drawing(s) && s.rowText(25).rfind("frame ", 0) == 0; }))
      << dump(p->screen());
  // The rate drawn, which a frame or two in is the file's own, near enough.
  const std::string line = p->screen().rowText(25);
  const std::size_t rate = line.find("/" + std::to_string(frames) + "  ");
  ASSERT_NE(rate, std::string::npos) << line;
  EXPECT_GT(std::stod(line.substr(rate + 3 + std::to_string(frames).size())), 0.0) << line;
  EXPECT_NE(line.find(" fps"), std::string::npos) << line;
  p->send(" ");
  ASSERT_TRUE(p->waitUntil([](EmulatedTerminal& s) { return statusIs(s, "frame ", true); })) << dump(p->screen());
  const std::string paused = p->screen().rowText(25);
  const std::string picture = snapshot(p->screen());
  // Paused, nothing moves: five frames' time passes without a change.
  EXPECT_FALSE(p->waitUntil([&](EmulatedTerminal& s) { return snapshot(s) != picture; }, std::chrono::milliseconds(250)))
      << "a frame came while paused";
  const int shown = std::stoi(paused.substr(6));
  const std::string next = "frame " + std::to_string(shown % frames + 1) + "/";
  p->send(".");
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return statusIs(s, next, true); })) << dump(p->screen());
  EXPECT_NE(snapshot(p->screen()), picture) << "the step drew the next frame";
  p->send(" ");
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return statusIs(s, "frame ", false) && !statusIs(s, next, false); }))
      << "playing goes on: " << dump(p->screen());
  p->send("q");
  expectRestored(*p, 0);
}

// The status line sets the terminal's colours back to its defaults: no cell
// of the picture drawn after it may be left in them, in any colour depth.
TEST(PlayerTerminal, NoCellOfThePictureIsLeftInTheDefaultColours) {
  TempDir dir;
  // A field of one colour, where a cell left without its colour shows at once.
  dir.write("STARS.FLI", fli::encodeFlc(demo::starfield(), 40));
  const auto frameShown = [](EmulatedTerminal& s, int at) {
    const std::string line = s.rowText(s.rows());
    return line.rfind("frame ", 0) == 0 && std::stoi(line.substr(6)) >= at;
  };
  for (const std::string depth : {"24bit", "256", "16"}) {
    SCOPED_TRACE(depth);
    auto p = startPlayer(dir, {"--status", "--colors", depth, "STARS.FLI"});
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return frameShown(s, 2); })) << dump(p->screen());
    // The picture's cells, as its first frames drew them.
    EmulatedTerminal& s = p->screen();
    std::vector<std::pair<int, int>> picture;
    for (int row = 1; row < s.rows(); ++row) {
      for (int column = 1; column <= s.columns(); ++column) {
        if (s.exactColour(row, column, false) != -1) picture.emplace_back(row, column);
      }
    }
    ASSERT_GT(picture.size(), 1000u);
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& t) { return frameShown(t, 30); })) << dump(s);
    int defaults = 0;
    for (const auto& [row, column] : picture) defaults += s.exactColour(row, column, false) == -1;
    EXPECT_EQ(defaults, 0) << "cells in the terminal's default background";
    p->send("q");
    expectRestored(*p, 0);
  }
}

// Stepping through passes, with each frame standing far longer than the
// test takes: --loops counts the passes, through the ring frame or, in a
// file without one, at its end; the last step past them ends the player.
TEST(PlayerTerminal, LoopsCountPassesWithAndWithoutARingFrame) {
  TempDir dir;
  std::vector<fli::Picture> frames = demo::plasma();
  frames.resize(3);
  dir.write("RING.FLI", fli::encodeFlc(frames, 1000));
  frames.resize(1);
  dir.write("SINGLE.FLI", fli::encodeFlc(frames, 1000));  // frame 2 is its ring frame
  std::filesystem::copy_file(std::string(MOVIRAK_SOURCE_DIR) + "/tests/fli/outside/single33.flc", dir.file("ONE.FLC"));
  const struct {
    std::string file;
    std::vector<std::string> shown;  // at the start, then after each step
  } cases[] = {
      {"RING.FLI", {"frame 1/3", "frame 2/3", "frame 3/3", "frame 1/3", "frame 2/3", "frame 3/3"}},
      {"ONE.FLC", {"frame 1/1", "frame 1/1"}},
      {"SINGLE.FLI", {"frame 1/1", "frame 1/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto p = startPlayer(dir, {"--loops", "2", "--speed=0.01", "--status", c.file});
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return statusIs(s, c.shown.front(), false); }))
        << dump(p->screen());
    for (std::size_t step = 1; step < c.shown.size(); ++step) {
      p->takeOutput();
      p->send(".");
      // Each step draws its frame, also where the line reads the same.
      std::string drawn;
      ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) {
        drawn += p->takeOutput();
        return statusIs(s, c.shown[step], true) && drawn.find("\x1b[?2026l") != std::string::npos;
      })) << step << ": " << dump(p->screen());
    }
    p->send(".");
    expectRestored(*p, 0);
  }
}

// What the player wrote once it had asked the terminal: its pictures.
std::string afterTheQuestions(const std::string& output) {
  const std::size_t asked = output.find("\x1b[c");
  return asked == std::string::npos ? output : output.substr(asked + 3);
}

// A terminal that does not answer: the environment's name is the guess.
TEST(PlayerTerminal, GraphicsProtocolsWhereTheTerminalHasThem) {
  TempDir dir;
  std::vector<fli::Picture> frames = demo::bouncingBall();
  frames.resize(3);
  dir.write("BALL.FLI", fli::encodeFli(frames, 2));
  const struct {
    const char* term;
    std::string introducer;
  } cases[] = {{"xterm-kitty", "\x1b_G"}, {"foot", "\x1bP"}};
  for (const auto& c : cases) {
    auto p = startPlayer(dir, {"--once", "BALL.FLI"}, {{"TERM", c.term}}, false);
    expectRestored(*p, 0);
    EXPECT_NE(afterTheQuestions(p->takeOutput()).find(c.introducer), std::string::npos) << c.term;
  }
}

// The user's word over the terminal's: half blocks (▀ and ▄) only, a protocol the
// name does not suggest, fewer colours than COLORTERM says; from the
// command line or, as the picker passes it on, the environment.
TEST(PlayerTerminal, PixelationAndColoursAsTheUserSays) {
  TempDir dir;
  std::vector<fli::Picture> frames = demo::bouncingBall();
  frames.resize(3);
  dir.write("BALL.FLI", fli::encodeFli(frames, 2));
  const std::string quadrants[] = {"\u2596", "\u2597", "\u2598", "\u2599", "\u259a", "\u259b", "\u259c",
                                   "\u259d", "\u259e", "\u259f", "\u258c", "\u2590"};
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string shows, neverShows;
    bool halves;
  } cases[] = {
      {{"-p", "h"}, {}, "\u2580", "", true},
      {{"--pixelation=half"}, {}, "\u2580", "", true},
      {{}, {{"QUICKFLI_PIXELATION", "half"}}, "\u2580", "", true},
      {{"--pixelation=kitty"}, {{"TERM", "xterm"}}, "\x1b_Ga=T", "\u2580", false},
      {{"--colors=16"}, {{"COLORTERM", "truecolor"}}, "\x1b[?2026l", "8;2;", false},
      {{}, {{"QUICKFLI_COLORS", "24bit"}, {"TERM", "xterm"}}, "8;2;", "", false},
      // The Linux console's fonts hold the half blocks, not the quadrants;
      // it shows 16 colours.
      {{}, {{"TERM", "linux"}, {"COLORTERM", ""}}, "\u2580", "8;5;", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--once", "BALL.FLI"});
    SCOPED_TRACE(arguments.front());
    auto p = startPlayer(dir, arguments, c.environment);
    expectRestored(*p, 0);
    const std::string drawn = afterTheQuestions(p->takeOutput());
    EXPECT_NE(drawn.find(c.shows), std::string::npos);
    if (!c.neverShows.empty()) {
      EXPECT_EQ(drawn.find(c.neverShows), std::string::npos);
    }
    if (c.halves) {
      for (const std::string& glyph : quadrants) EXPECT_EQ(drawn.find(glyph), std::string::npos) << glyph;
    }
  }
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  const auto wrong = testing::runProcess(player, {"-p", "x", "BALL.FLI"}, dir.path().string(), env);
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.errors, "quickfli: --pixelation takes quarter, half, sixel, kitty or iterm2, not 'x'\n"
                          "Try 'quickfli --help' for more information.\n");
}

TEST(PlayerTerminal, HighColourFilesPlayInTheirOwnColours) {
  // One flat colour, 0x3366cc, in each kind: 24 bits exactly, 15 bits as
  // close as five bits a channel come.
  const struct {
    fli::testing::HighColourKind kind;
    std::uint32_t stored;
    long shown;
    const char* info;
  } cases[] = {
      {{0xAF12, 24, fli::PixelFormat::bgr24, fli::ChunkType::byteRun}, 0x3366cc, 0x3366cc, "24-bit colour"},
      {{0xAF44, 15, fli::PixelFormat::rgb555, fli::ChunkType::pixelRun}, (6u << 10) | (12u << 5) | 25u, 0x3163ce,
       "15-bit colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    fli::Picture picture;
    picture.width = 64;
    picture.height = 40;
    picture.format = c.kind.format;
    const std::size_t bytes = fli::bytesPerPixel(c.kind.format);
    for (std::size_t i = 0; i < 64 * 40; ++i)
      for (std::size_t b = 0; b < bytes; ++b) picture.pixels.push_back(static_cast<std::uint8_t>(c.stored >> (8 * b)));
    TempDir dir;
    dir.write("DEEP.FLC", fli::testing::encodeHighColour({picture, picture}, c.kind, 40));
    auto p = startPlayer(dir, {"--once", "DEEP.FLC"}, {{"COLORTERM", "truecolor"}});
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return s.exactColour(12, 40, false) == c.shown; }))
        << std::hex << p->screen().exactColour(12, 40, false);
    expectRestored(*p, 0);
    const auto info = testing::runProcess(player, {"--info", "DEEP.FLC"}, dir.path().string(), {{"PATH", "/usr/bin:/bin"}});
    EXPECT_NE(info.output.find(c.info), std::string::npos) << info.output;
  }
}

// A terminal moves the cursor to the line below a sixel picture: one that
// reached the last row would scroll the screen and lose its top row, so the
// picture stops a row short of the window, and fills the rest.
TEST(PlayerTerminal, ASixelPictureLeavesTheLastRowForTheCursor) {
  TempDir dir;
  dir.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 2));
  LaunchOptions options;
  options.program = player;
  options.arguments = {"-p", "sixel", "--once", "BALL.FLI"};
  options.workingDirectory = dir.path().string();
  options.cellWidth = 8;
  options.cellHeight = 16;
  PtyProcess p(options);
  expectRestored(p, 0);
  const std::string drawn = afterTheQuestions(p.takeOutput());
  const std::size_t raster = drawn.find("\"1;1;");
  ASSERT_NE(raster, std::string::npos) << "no sixel picture";
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(drawn.c_str() + raster, "\"1;1;%d;%d", &width, &height), 2);
  EXPECT_LE(height, 24 * 16) << "the picture reaches the last row";
  EXPECT_GE(height, 23 * 16) << "the picture is no smaller than it must be";
}

// A scripted terminal answers the player's questions: what it says picks
// the protocol and the colours, whatever its name suggests; its answers are
// never keys, and one that comes late neither ends the playing nor reaches
// the shell.
TEST(PlayerTerminal, TheTerminalIsAskedAndItsAnswersChooseThePicture) {
  TempDir dir;
  dir.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 2));
  const std::string da1 = "\x1b[?62;22c";
  const struct {
    std::string name, term, answer, shows, neverShows;
  } cases[] = {
      {"kitty graphics", "xterm-256color", "\x1b_Gi=31;OK\x1b\\" + da1, "\x1b_G", "\x1bP"},
      {"sixel", "xterm-256color", "\x1b[?62;4;22c", "\x1bP0;1;0q", "\x1b_G"},
      {"neither, whatever the name", "xterm-kitty", da1, "\xe2\x96", "\x1b_G"},
      // 24-bit colours for a plain "xterm" that keeps a 24-bit SGR, and the
      // 16 of its name for one that does not.
      {"direct colour", "xterm", "\x1bP1$r0;48:2::1:2:3m\x1b\\" + da1, "8;2;", "\x1b_G"},
      {"nothing understood", "xterm", "\x1bP0$r\x1b\\" + da1, "\x1b[?2026l", "8;2;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = startPlayer(dir, {"BALL.FLI"}, {{"TERM", c.term}}, false);
    std::string seen;
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) { return (seen += p->takeOutput()).find("\x1b[c") != std::string::npos; }));
    p->send(c.answer);
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) {
      seen += p->takeOutput();
      return s.altScreen() && afterTheQuestions(seen).find(c.shows) != std::string::npos;
    })) << ::testing::PrintToString(afterTheQuestions(seen).substr(0, 200));
    EXPECT_EQ(afterTheQuestions(seen).find(c.neverShows), std::string::npos);
    // Late, the same answer again: no key, and frame after frame follows.
    p->takeOutput();
    p->send(c.answer);
    std::string later;
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) {
      later += p->takeOutput();
      std::size_t frames = 0;
      for (std::size_t at = later.find("\x1b[?2026l"); at != std::string::npos; at = later.find("\x1b[?2026l", at + 1)) {
        ++frames;
      }
      return frames >= 3;
    })) << "it still plays";
    EXPECT_TRUE(p->screen().altScreen());
    p->send("q");
    expectRestored(*p, 0);
  }
}

// A terminal without the alternate screen keeps what was drawn: the way
// out clears it, the prompt on a clean screen; one that has it gets back
// the screen it had.
TEST(PlayerTerminal, TheWayOutLeavesNoPictureWithOrWithoutTheAlternateScreen) {
  TempDir dir;
  dir.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 2));
  for (const bool alternate : {false, true}) {
    SCOPED_TRACE(alternate ? "with the alternate screen" : "without it");
    LaunchOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "printf 'before the player'; exec \"$0\" BALL.FLI", player};
    options.workingDirectory = dir.path().string();
    options.hasAlternateScreen = alternate;
    PtyProcess p(options);
    ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return !s.cursorVisible() && s.rowText(12).find_first_not_of(' ') != std::string::npos; }))
        << dump(p.screen());
    p.send("q");
    ASSERT_TRUE(p.waitExit().has_value());
    EXPECT_TRUE(p.screen().cursorVisible());
    EXPECT_EQ(p.screen().rowText(12).find_first_not_of(' '), std::string::npos) << dump(p.screen());
    EXPECT_EQ(p.screen().rowText(1).rfind("before the player", 0) == 0, alternate) << dump(p.screen());
    if (!alternate) {
      EXPECT_EQ(p.screen().cursorRow(), 1);
    }
  }
}

// Under an ASCII locale nothing above 0x7F is written: the menu's lines in
// the DEC special graphics, the banner readable, the player's symbols as
// blanks in their colour.
TEST(PickerPlays, AnAsciiLocaleGetsNoByteAbove127) {
  testing::PickerSession session;
  session.animations.write("BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 3));
  LaunchOptions options;
  options.environment["LANG"] = "C";
  PtyProcess& p = session.start(options);
  std::string all;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    all += p.takeOutput();
    return testing::menuShown(s);
  })) << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    all += p.takeOutput();
    return s.altScreen() && s.background(12, 40) != s.background(1, 1);
  })) << dump(p.screen());
  p.send("x");
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    all += p.takeOutput();
    return !s.altScreen() && testing::menuShown(s);
  })) << dump(p.screen());
  p.send("\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
  all += p.takeOutput();
  for (const char c : all) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(p.screen().rowText(3).rfind("Thank You For Using MOVIRAK.", 0), 0u) << dump(p.screen());
}

// The bouncing ball with frame 3 of its 16 damaged: a copy chunk far shorter than the picture.
std::vector<std::uint8_t> damagedInFrame3() {
  std::vector<std::uint8_t> file = fli::encodeFli(demo::bouncingBall(), 1);
  std::size_t at = fli::headerSize;
  for (int frame = 1; frame < 3; ++frame) at += fli::getU32(file, at);
  file[at + fli::frameHeaderSize + 4] = static_cast<std::uint8_t>(fli::ChunkType::fliCopy);
  return file;
}

const std::string frame3Damaged = "frame 3 of " + std::to_string(demo::bouncingBall().size()) +
                                  " is damaged: FLI_COPY chunk is shorter than the picture";

// The rows one after the other, so that a line the terminal wrapped reads whole.
std::string allRows(const EmulatedTerminal& s) {
  std::string all;
  for (int row = 1; row <= s.rows(); ++row) all += s.rowText(row);
  return all;
}

// The message at the top of an otherwise blank screen, the prompt a line below it.
bool waitsWith(const EmulatedTerminal& s, const std::string& message) {
  const std::string all = allRows(s);
  const std::size_t lines = (message.size() + 79) / 80;
  return all.rfind(message, 0) == 0 && all.find("Press a key to go back.") == (lines + 1) * 80 &&
         all.find_first_not_of(' ', message.size()) == (lines + 1) * 80;
}

// Standalone, a problem goes to standard error after the terminal is back,
// on a line of its own, and the player ends at once.
TEST(PlayerTerminal, ProblemsAreReportedOnALineOfTheirOwnWithoutWaiting) {
  TempDir dir;
  dir.write("NOTES.FLI", std::string(300, 'x'));
  dir.write("BROKEN.FLI", damagedInFrame3());
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    int exitCode = 1;
  } cases[] = {
      {{"NOPE.FLI"}, "quickfli: NOPE.FLI: no such animation"},
      {{"NOTES.FLI"}, "quickfli: NOTES.FLI: not an FLI or FLC animation"},
      {{"--once", "NOTES.FLI"}, "quickfli: NOTES.FLI: not an FLI or FLC animation"},
      {{"--info", "NOTES.FLI"}, "quickfli: NOTES.FLI: not an FLI or FLC animation"},
      // Binary frames are not poured onto a terminal, as compressors refuse to.
      {{"--raw", "NOTES.FLI"}, "quickfli: --raw writes binary frames; redirect standard output to a file or a pipe", 2},
      // Frames 1 and 2 play, then it ends by itself, although no key came.
      {{"BROKEN.FLI"}, "quickfli: BROKEN.FLI: " + frame3Damaged},
      {{"--once", "BROKEN.FLI"}, "quickfli: BROKEN.FLI: " + frame3Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back() + " " + c.arguments.front());
    // No key is sent: a wait would never end.
    auto p = startPlayer(dir, c.arguments);
    expectRestored(*p, c.exitCode);
    const std::string output = p->takeOutput();
    const std::size_t at = output.find(c.message);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("quickfli:", at + 1), std::string::npos) << "said once: " << output;
    EXPECT_EQ(output.find("key"), std::string::npos) << output;
    // After everything the player wrote to the terminal, at the start of a line.
    EXPECT_EQ(output.substr(at + c.message.size()), "\r\n") << output;
    const std::size_t shown = allRows(p->screen()).find(c.message);
    ASSERT_NE(shown, std::string::npos) << dump(p->screen());
    EXPECT_EQ(shown % 80, 0u) << dump(p->screen());
  }
}

TEST(PlayerTerminal, UnderThePickerAProblemWaitsForAKeyOnAScreenOfItsOwn) {
  TempDir dir;
  dir.write("BROKEN.FLI", damagedInFrame3());
  const std::map<std::string, std::string> underThePicker = {{"QUICKFLI_WAIT_ON_PROBLEM", "1"}};
  for (const std::string name : {"BROKEN.FLI", "NOPE.FLI"}) {
    auto p = startPlayer(dir, {name}, underThePicker);
    const std::string message =
        "quickfli: " + name + ": " + (name == "NOPE.FLI" ? "no such animation" : frame3Damaged);
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return waitsWith(s, message); })) << dump(p->screen());
    EXPECT_FALSE(p->screen().altScreen());
    p->send("x");
    expectRestored(*p, 1);
    EXPECT_NE(p->lineSettings().c_lflag & ICANON, 0u) << "cooked again";
  }
  // A choice in the environment the picker passes on that is wrong.
  {
    std::map<std::string, std::string> wrongChoice = underThePicker;
    wrongChoice["QUICKFLI_PIXELATION"] = "big";
    auto p = startPlayer(dir, {"BROKEN.FLI"}, wrongChoice);
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) {
      return waitsWith(s, "quickfli: QUICKFLI_PIXELATION takes quarter, half, sixel, kitty or iterm2, not 'big'");
    })) << dump(p->screen());
    p->send("x");
    expectRestored(*p, 2);
  }
  // A terminating signal during the wait ends it with the terminal restored.
  auto p = startPlayer(dir, {"NOPE.FLI"}, underThePicker);
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) { return waitsWith(s, "quickfli: NOPE.FLI: no such animation"); }))
      << dump(p->screen());
  kill(p->pid(), SIGTERM);
  const auto status = p->waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  EXPECT_NE(p->lineSettings().c_lflag & ICANON, 0u);
  EXPECT_NE(p->lineSettings().c_lflag & ECHO, 0u);
}

// Without descriptors to spare for the signal pipe, neither program runs
// blind: each says why and leaves the terminal as it was.
TEST(PlayerTerminal, NoSignalPipeMeansAClearEndNotARunWithoutIt) {
  if (MOVIRAK_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to check types";
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  const struct {
    std::string program, command, message;
  } cases[] = {
      {testing::binDir + "/movirak", "ulimit -n 4; exec \"$0\"",
       "movirak: cannot watch the terminal's signals: too many open files"},
      {player, "ulimit -n 4; exec \"$0\" CYCLE.FLI",
       "quickfli: CYCLE.FLI: cannot watch the terminal's signals: too many open files"},
  };
  for (const auto& c : cases) {
    LaunchOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", c.command, c.program};
    options.workingDirectory = dir.path().string();
    PtyProcess p(options);
    const termios before = p.lineSettings();
    const auto status = p.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.program;
    const std::string output = p.takeOutput();
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn: " << output;
    EXPECT_EQ(p.lineSettings().c_lflag, before.c_lflag);
  }
}

long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A window of 10000 x 10000 cells costs what the picture needs, not what
// the window could hold, and a key still ends it at once.
TEST(PlayerTerminal, AHugeWindowCostsNoMoreThanThePicture) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "stty rows 10000 cols 10000; exec \"$0\" CYCLE.FLI", player};
  options.workingDirectory = dir.path().string();
  options.environment["COLORTERM"] = "truecolor";
  PtyProcess p(options);
  std::size_t drawn = 0;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return (drawn += p.takeOutput().size()) > 200000; }))
      << "frames were drawn";
  const long peak = peakKilobytes(p.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 64 * 1024) << "kilobytes at the peak";
  // Behind its schedule, as it is in a window this size under the
  // sanitizers, the player still reads its keys between frames.
  p.send("q");
  const auto status = p.waitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value()) << "q is answered";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// The file cut short while it plays takes the mapped pages with it: the
// player ends with a reason and the terminal back, not with SIGBUS.
TEST(PlayerTerminal, AFileCutShortWhilePlayingEndsWithAReason) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 1));
  auto p = startPlayer(dir, {"CYCLE.FLI"});
  ASSERT_TRUE(p->waitUntil(drawing)) << dump(p->screen());
  std::filesystem::resize_file(dir.path() / "CYCLE.FLI", 1000);
  expectRestored(*p, 1);
  EXPECT_NE(p->takeOutput().find("quickfli: CYCLE.FLI: the file was cut short while playing"), std::string::npos);
  // Under the picker, the message stands until a key.
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 1));
  auto waiting = startPlayer(dir, {"CYCLE.FLI"}, {{"QUICKFLI_WAIT_ON_PROBLEM", "1"}});
  ASSERT_TRUE(waiting->waitUntil(drawing)) << dump(waiting->screen());
  std::filesystem::resize_file(dir.path() / "CYCLE.FLI", 1000);
  ASSERT_TRUE(waiting->waitUntil([](EmulatedTerminal& s) {
    return waitsWith(s, "quickfli: CYCLE.FLI: the file was cut short while playing");
  })) << dump(waiting->screen());
  EXPECT_FALSE(testing::processEnded(waiting->pid())) << "it waits";
  waiting->send("x");
  expectRestored(*waiting, 1);
  EXPECT_NE(waiting->lineSettings().c_lflag & ICANON, 0u) << "cooked again";
}

TEST(PlayerTerminal, SuspendAndResumeUnderAJobControlShell) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-m", "-c",
                       "stty -g > before; \"$0\" CYCLE.FLI; stty -g > stopped; echo STOPPED; read line; fg", player};
  options.workingDirectory = dir.path().string();
  PtyProcess p(options);
  ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
  const auto children = p.descendants();
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(kill(children.front(), SIGTSTP), 0);
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return !t.altScreen() && testing::shows(t, "STOPPED"); }))
      << dump(p.screen());
  EXPECT_EQ(dir.read("stopped"), dir.read("before"));
  EXPECT_TRUE(p.screen().cursorVisible());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(drawing)) << "fg draws again: " << dump(p.screen());
  p.send("q");
  const auto status = p.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(p.screen().altScreen());
}

// Stopped and continued, the player goes on from the frame it showed at the
// file's pace: the time it stood still is not made up with a jump.
TEST(PlayerTerminal, AfterAStopPlayingGoesOnFromTheFrameItShowed) {
  TempDir dir;
  dir.write("BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 14));  // 200 ms a frame
  const int frames = static_cast<int>(demo::bouncingBall().size());
  auto p = startPlayer(dir, {"--status", "BOUNCE.FLI"});
  ASSERT_TRUE(p->waitUntil([](EmulatedTerminal& s) { return statusIs(s, "frame ", false); })) << dump(p->screen());
  ASSERT_EQ(kill(p->pid(), SIGSTOP), 0);
  const auto stopped = [&] {
    std::ifstream stat("/proc/" + std::to_string(p->pid()) + "/stat");
    std::string line;
    std::getline(stat, line);
    return line.at(line.rfind(')') + 2) == 'T';
  };
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) { return stopped(); }));
  // What it wrote before the stop, read to the end.
  p->waitUntil([](EmulatedTerminal&) { return false; }, std::chrono::milliseconds(100));
  const int shown = std::stoi(p->screen().rowText(p->screen().rows()).substr(6));
  // Seven frames' time standing still.
  std::this_thread::sleep_for(std::chrono::milliseconds(1400));
  ASSERT_EQ(kill(p->pid(), SIGCONT), 0);
  int next = shown;
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal& s) {
    if (!statusIs(s, "frame ", false)) return false;
    next = std::stoi(s.rowText(s.rows()).substr(6));
    return next != shown;
  })) << dump(p->screen());
  const int step = (next - shown + frames) % frames;
  EXPECT_TRUE(step == 1 || step == 2) << "from frame " << shown << " to " << next;
  p->send("q");
  expectRestored(*p, 0);
}

// Every signal whose default ends a program, the rare ones too, ends the
// player by that signal with the terminal restored.
TEST(PlayerTerminal, TerminationSignalRestoresTheTerminal) {
  for (const int signal : {SIGTERM, SIGPIPE, SIGIO, SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
    auto p = startPlayer(dir, {"CYCLE.FLI"});
    ASSERT_TRUE(p->waitUntil(drawing)) << dump(p->screen());
    kill(p->pid(), signal);
    const auto status = p->waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal);
    EXPECT_FALSE(p->screen().altScreen());
    EXPECT_TRUE(p->screen().cursorVisible());
    EXPECT_NE(p->lineSettings().c_lflag & ICANON, 0u);
  }
}

// A terminal that answers late (a slow link): an answer that comes in two
// parts further apart than the Esc delay is still an answer, and one still
// owed when the player ends is waited for, so that the shell never gets it.
TEST(PlayerTerminal, ALateAnswerReachesNeitherTheKeysNorTheShell) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c",
                       "rm -f done; \"$0\" CYCLE.FLI; stty -icanon -echo min 0 time 3; "
                       "dd bs=256 count=1 of=leak 2>/dev/null; touch done",
                       player};
  options.workingDirectory = dir.path().string();
  options.answersDeviceAttributes = false;
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "an answer in two parts" : "an answer after q");
    PtyProcess p(options);
    ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
    const auto children = p.descendants();
    ASSERT_EQ(children.size(), 1u);
    if (split) {
      // The device attributes in two parts, 100 ms apart.
      p.send("\x1b[?62;");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      p.send("22c");
      p.waitUntil([](EmulatedTerminal&) { return false; }, std::chrono::milliseconds(100));
      EXPECT_FALSE(testing::processEnded(children.front())) << "the answer was taken for keys";
      p.send("q");
    } else {
      // q first, the answer only after it.
      p.send("q");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p.send("\x1b[?62;22c");
    }
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return std::filesystem::exists(dir.path() / "done"); }));
    EXPECT_EQ(dir.read("leak"), "") << "the shell got what the terminal answered";
  }
}

// Under the picker, which passes on what the terminal told it, the player
// asks only what the picker left out: nothing, unless the graphics question
// went unasked (a multiplexer aside).
TEST(PlayerTerminal, UnderThePickerOnlyWhatWasLeftOutIsAsked) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  const struct {
    const char* told;
    bool asksGraphics, asksAttributes;
  } cases[] = {
      {"answered kitty-graphics direct-colour", false, false},
      {"answered direct-colour", false, false},
      {"silent graphics-unasked", false, false},
      {"answered direct-colour graphics-unasked", true, true},  // DA1 marks the end of its answers
      {"nonsense", true, true},  // not the picker's words: the terminal is asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    // In symbols, which the emulated terminal shows, whatever the answers offer.
    auto p = startPlayer(dir, {"-p", "quarter", "CYCLE.FLI"}, {{"QUICKFLI_TERMINAL", c.told}, {"TERM", "xterm-256color"}});
    ASSERT_TRUE(p->waitUntil(drawing)) << dump(p->screen());
    p->send("q");
    expectRestored(*p, 0);
    const std::string output = p->takeOutput();
    EXPECT_EQ(output.find("\x1b_Gi=31,") != std::string::npos, c.asksGraphics);
    EXPECT_EQ(output.find("\x1b[c") != std::string::npos, c.asksAttributes);
  }
}

// Answers of every length and form are answers, never keys: a DA1 with 27
// attributes, an 8-bit CSI one, one cancelled by CAN. (SUB is Ctrl-Z to the
// line discipline, which stops the job before any program reads it.) The
// Space after each pauses the player, which any key taken from the answer ends.
TEST(PlayerTerminal, LongEightBitAndCancelledAnswersAreNoKeys) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = player;
  options.arguments = {"--status", "CYCLE.FLI"};
  options.workingDirectory = dir.path().string();
  options.answersDeviceAttributes = false;
  for (const std::string answer : {"\x1b[?65;1;2;3;4;6;7;8;9;15;16;17;18;21;22;28;29;42;43;44;45;46;47;48;49;52;60c",
                                   "\x9b?62;22c", "\x1b[?62;\x18", "\x1bP1$r0\x18"}) {
    SCOPED_TRACE(::testing::PrintToString(answer));
    PtyProcess p(options);
    ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
    p.send(answer + " ");
    ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.rowText(25).find("paused") != std::string::npos; }))
        << dump(p.screen());
    p.send("q");
    expectRestored(p, 0);
  }
}

// Cell sizes no font has, from the window or from the terminal's answer,
// are taken as unknown: the picture is drawn at a sane size, and q ends it.
TEST(PlayerTerminal, HugeCellsAreNoReasonToFail) {
  TempDir dir;
  dir.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 2));
  for (const std::string protocol : {"sixel", "iterm2"}) {
    SCOPED_TRACE(protocol);
    LaunchOptions options;
    options.program = player;
    options.arguments = {"-p", protocol, "BALL.FLI"};
    options.workingDirectory = dir.path().string();
    options.cellWidth = 819;  // a window 65,520 pixels wide
    options.cellHeight = 2621;
    PtyProcess p(options);
    ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.altScreen(); })) << dump(p.screen());
    std::string drawn;
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return (drawn += p.takeOutput()).find("\x1b[?2026l") != std::string::npos; }));
    p.send("q");
    expectRestored(p, 0);
  }
  for (const std::string answer : {"\x1b[6;4000;2000t", "\x1b[6;2147483647;2147483647t"}) {
    SCOPED_TRACE(answer.substr(1));
    auto p = startPlayer(dir, {"-p", "sixel", "BALL.FLI"}, {}, false);
    std::string seen;
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) { return (seen += p->takeOutput()).find("\x1b[c") != std::string::npos; }));
    p->send(answer + "\x1b[?62;4;22c");
    ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) { return (seen += p->takeOutput()).find("\x1b[?2026l") != std::string::npos; }));
    p->send("q");
    expectRestored(*p, 0);
  }
}

// A terminal that never answers costs the player no more than the question's
// bound before its first frame.
TEST(PlayerTerminal, ASilentTerminalHoldsTheFirstFrameOnlyBriefly) {
  TempDir dir;
  dir.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 2));
  auto p = startPlayer(dir, {"BALL.FLI"}, {}, false);
  std::string seen;
  ASSERT_TRUE(p->waitUntil([&](EmulatedTerminal&) { return (seen += p->takeOutput()).find("\x1b[c") != std::string::npos; }));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(p->waitUntil(drawing)) << dump(p->screen());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(600));
  p->send("q");
  expectRestored(*p, 0);
}

// A key typed before the player starts is its own: a q typed ahead, still
// in the terminal's line when it takes raw keys, ends it.
TEST(PlayerTerminal, AKeyTypedAheadIsKept) {
  TempDir dir;
  dir.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = "/bin/sh";
  // The player starts only once the q has been echoed: it waits in the line.
  options.arguments = {"-c", "while [ ! -e typed ]; do sleep 0.01; done; exec \"$0\" CYCLE.FLI", player};
  options.workingDirectory = dir.path().string();
  PtyProcess p(options);
  p.send("q");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.rowText(1).rfind("q", 0) == 0; })) << dump(p.screen());
  dir.write("typed", "");
  const auto status = p.waitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value()) << "the q typed ahead was thrown away";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(PlayerTerminal, InputThatRunsOutPlaysOnePassAndEnds) {
  TempDir dir;
  std::vector<fli::Picture> frames = demo::bouncingBall();
  frames.resize(4);
  dir.write("BALL.FLI", fli::encodeFli(frames, 2));
  LaunchOptions options;
  options.program = player;
  options.arguments = {"BALL.FLI"};
  options.workingDirectory = dir.path().string();
  options.pipedInput = std::string();
  PtyProcess p(options);
  expectRestored(p, 0);
}

// The peak resident memory of one run of the player, in kilobytes, read in a
// child of our own so that no earlier child counts.
long peakKilobytesOf(const std::vector<std::string>& arguments, const std::string& folder) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    testing::runProcess(player, arguments, folder, {{"PATH", "/usr/bin:/bin"}});
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long peak = usage.ru_maxrss;
    [[maybe_unused]] const ssize_t written = write(report[1], &peak, sizeof peak);
    _exit(0);
  }
  close(report[1]);
  long peak = -1;
  if (read(report[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(report[0]);
  waitpid(child, nullptr, 0);
  return peak;
}

TEST(PlayerCommandLine, OnlyRegularFilesAreOpenedAndInfoReadsNoMoreThanItNeeds) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("PIPE.FLI").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "FOLDER.FLI");
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  const auto fifo = testing::runProcess(player, {"PIPE.FLI"}, dir.path().string(), env);
  EXPECT_EQ(fifo.exitCode, 1);
  EXPECT_EQ(fifo.errors, "quickfli: PIPE.FLI: not a regular file\n") << "and it never waits for a writer";
  const auto folder = testing::runProcess(player, {"--info", "FOLDER.FLI"}, dir.path().string(), env);
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.errors, "quickfli: FOLDER.FLI: is a directory\n");
  const auto slashed = testing::runProcess(player, {"--info", "FOLDER.FLI/"}, dir.path().string(), env);
  EXPECT_EQ(slashed.errors, "quickfli: FOLDER.FLI/: is a directory\n") << "named with its slash";

  // 250 MB, nearly all of it a hole after a real header.
  std::vector<std::uint8_t> file = fli::encodeFli(demo::colourCycle(), 4);
  file.resize(fli::headerSize);
  dir.write("HUGE.FLI", file);
  std::filesystem::resize_file(dir.path() / "HUGE.FLI", 250u << 20);
  const auto info = testing::runProcess(player, {"--info", "HUGE.FLI"}, dir.path().string(), env);
  EXPECT_EQ(info.exitCode, 1) << "its frames are not there";
  EXPECT_EQ(info.output.rfind("HUGE.FLI: FLI, 320 x 200", 0), 0u) << info.output;
  EXPECT_EQ(info.errors, "quickfli: HUGE.FLI: frame 1 of 36 has a bad size\n");
  const long peak = peakKilobytesOf({"--info", "HUGE.FLI"}, dir.path().string());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 100 * 1024) << "kilobytes at the peak";
}

// --info reads every frame: it says what the file holds and fails where that
// is less than its header says, for each file it is given.
TEST(PlayerCommandLine, InfoSaysWhatEachFileHolds) {
  TempDir dir;
  const std::vector<std::uint8_t> whole = fli::encodeFlc(demo::plasma(), 60, {6, 5});
  dir.write("WHOLE.FLC", whole);
  std::vector<std::uint8_t> cut = whole;
  std::size_t frame4 = fli::headerSize;
  for (int f = 0; f < 3; ++f) frame4 += fli::getU32(cut, frame4);
  cut.resize(frame4 + 100);
  dir.write("CUT.FLC", cut);
  // A header that counts fewer frames than are written, and no ring frame.
  std::vector<std::uint8_t> more = whole;
  fli::setU16(more, 6, 20);
  dir.write("MORE.FLC", more);
  dir.write("NOTES.FLI", std::string(300, 'x'));
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  const auto info =
      testing::runProcess(player, {"--info", "WHOLE.FLC", "CUT.FLC", "NOPE.FLI", "MORE.FLC", "NOTES.FLI"}, dir.path().string(), env);
  EXPECT_EQ(info.exitCode, 1);
  EXPECT_EQ(info.output,
            "WHOLE.FLC: FLC, 160 x 100, 32 frames, 60 ms a frame, 1.9 s a pass, shown at 4:3\n"
            "CUT.FLC: FLC, 160 x 100, 32 frames (3 play), 60 ms a frame, shown at 4:3\n"
            "MORE.FLC: FLC, 160 x 100, 33 frames (the header counts 20), 60 ms a frame, 2.0 s a pass, shown at 4:3\n");
  EXPECT_EQ(info.errors,
            "quickfli: CUT.FLC: frame 4 of 32 is cut short\n"
            "quickfli: NOPE.FLI: no such animation\n"
            "quickfli: NOTES.FLI: not an FLI or FLC animation\n");
}

TEST(PlayerCommandLine, InfoRawHelpAndUsage) {
  TempDir dir;
  dir.write("plasma.fli", fli::encodeFlc(demo::plasma(), 60, {6, 5}));
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  const auto info = testing::runProcess(player, {"--info", "PLASMA.FLI"}, dir.path().string(), env);
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.output, "PLASMA.FLI: FLC, 160 x 100, 32 frames, 60 ms a frame, 1.9 s a pass, shown at 4:3\n");
  const auto raw = testing::runProcess(player, {"--raw", "plasma.fli"}, dir.path().string(), env);
  EXPECT_EQ(raw.exitCode, 0);
  EXPECT_EQ(raw.output.size(), 33u * 160 * 100 * 3) << "32 frames and the ring frame";
  const auto help = testing::runProcess(player, {"--help"}, dir.path().string(), env);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("usage: quickfli", 0), 0u);
  const auto missing = testing::runProcess(player, {"GONE.FLI"}, dir.path().string(), env);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.errors, "quickfli: GONE.FLI: no such animation\n");

  const std::string tryHelp = "\nTry 'quickfli --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string errors;
  } wrong[] = {
      {{}, 2, "quickfli: missing file operand" + tryHelp},
      {{"--loud", "plasma.fli"}, 2, "quickfli: unrecognized option '--loud'" + tryHelp},
      {{"plasma.fli", "-x"}, 2, "quickfli: unrecognized option '-x'" + tryHelp},
      {{"plasma.fli", "other.fli"}, 2, "quickfli: extra operand 'other.fli'" + tryHelp},
      // Playing into a file or a pipe: nothing is written there.
      {{"plasma.fli"}, 3,
       "quickfli: playing needs a terminal on standard output; --raw and --info write to files and pipes\n"},
  };
  for (const auto& c : wrong) {
    const auto result = testing::runProcess(player, c.arguments, dir.path().string(), env);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.output, "");
  }
}

TEST(PickerPlays, EnterPlaysThroughTheBundledInterpreterAndTheMenuComesBack) {
  testing::PickerSession session;
  session.animations.write("BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 3));
  session.animations.write("cycle.fli", fli::encodeFli(demo::colourCycle(), 4));
  PtyProcess& p = session.start();
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 19), "BOUNCE        cycle");
  p.send("\x1b[C\r");  // cycle: the player finds cycle.fli for "cycle.FLI"
  ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("x")) << dump(p.screen());
  EXPECT_FALSE(p.screen().altScreen());
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.background(3, 1) == 4; })) << "bar back on entry 1";
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

TEST(PickerPlays, ANameThatStartsWithADashPlaysToo) {
  testing::PickerSession session;
  session.animations.write("-X.FLI", fli::encodeFli(demo::bouncingBall(), 3));
  PtyProcess& p = session.start();
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  EXPECT_EQ(p.screen().rowText(3).substr(0, 3), "-X ");
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(drawing)) << "the player takes it for a file, not an option: " << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("x")) << dump(p.screen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

// The picker passes on what the terminal told it: the player asks a silent
// terminal nothing, and one that answers only the question the picker left out.
TEST(PickerPlays, ThePlayerAsksOnlyWhatThePickerDidNotLearn) {
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "a terminal that answers" : "a silent terminal");
    testing::PickerSession session;
    session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
    LaunchOptions options;
    options.answersDeviceAttributes = answers;
    PtyProcess& p = session.start(options);
    // The menu, then the picker's own questions.
    std::string shown;
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
      return testing::menuShown(s) && (shown += p.takeOutput()).find("\x1b[c") != std::string::npos;
    })) << dump(p.screen());
    p.send("\r");
    std::string played;
    ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
      played += p.takeOutput();
      return drawing(s);
    })) << dump(p.screen());
    EXPECT_EQ(played.find("\x1bP$qm"), std::string::npos) << "asked again what the picker knew";
    EXPECT_EQ(played.find("\x1b[c") != std::string::npos, answers);
    EXPECT_EQ(played.find("\x1b_G") != std::string::npos, answers);
    ASSERT_TRUE(session.freshMenuAfter("q")) << dump(p.screen());
    ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
  }
}

// The picker's menu comes back at once: the player's message waits for a key.
TEST(PickerPlays, ADamagedAnimationsMessageStaysUntilAKey) {
  testing::PickerSession session;
  session.animations.write("BROKEN.FLI", damagedInFrame3());
  PtyProcess& p = session.start();
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return waitsWith(s, "quickfli: BROKEN.FLI: " + frame3Damaged); }))
      << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("x")) << dump(p.screen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

// The picker's COMSPEC a copy of the interpreter with no player beside it,
// and PATH only a folder of programs holding what the start-up script needs,
// so that no quickfli this machine may have installed is found.
// The interpreter in an installed layout of its own, whose programs' folder
// holds no player: what it finds beside PATH comes from there, whatever is
// installed on the system.
LaunchOptions withoutAPlayer(const testing::PickerSession& session, std::filesystem::path& programs) {
  const std::filesystem::path helpers = session.tools.path() / "libexec" / "movirak";
  std::filesystem::create_directories(helpers);
  std::filesystem::create_directory(session.tools.path() / "bin");
  const std::string interpreter = (helpers / "movirak-command").string();
  std::filesystem::copy_file(testing::binDir + "/movirak-command", interpreter);
  programs = session.tools.path() / "programs";
  std::filesystem::create_directory(programs);
  std::filesystem::create_symlink("/bin/stty", programs / "stty");
  LaunchOptions options;
  options.environment["COMSPEC"] = interpreter;
  options.environment["PATH"] = programs.string();
  return options;
}

// The interpreter cannot find the player: its message waits for Enter,
// since the menu would cover it at once.
TEST(PickerPlays, APlayerThatIsNotFoundIsSaidSoUntilEnter) {
  testing::PickerSession session;
  session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  std::filesystem::path programs;
  PtyProcess& p = session.start(withoutAPlayer(session, programs));
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return testing::shows(s, "Press Enter to go back."); }))
      << dump(p.screen());
  EXPECT_TRUE(testing::shows(p.screen(), "Bad command or file name")) << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("\r")) << dump(p.screen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

// A player that cannot start (its loader fails, out of memory or missing a
// library) has said why: the message stays until Enter.
TEST(PickerPlays, APlayerThatCannotStartIsSaidSoUntilEnter) {
  testing::PickerSession session;
  session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  std::filesystem::path programs;
  const LaunchOptions options = withoutAPlayer(session, programs);
  // A player on PATH whose loader fails.
  const std::string failing = (programs / "quickfli").string();
  std::ofstream(failing) << "#!/bin/sh\necho 'quickfli: error while loading shared libraries' >&2\nexit 127\n";
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  PtyProcess& p = session.start(options);
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return testing::shows(s, "Press Enter to go back."); }))
      << dump(p.screen());
  EXPECT_TRUE(testing::shows(p.screen(), "error while loading shared libraries")) << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("\r")) << dump(p.screen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

// Names DOS allows and the bundled interpreter reads as they stand.
TEST(PickerPlays, NamesWithPercentAmpersandAndCaretPlayThroughTheBundledInterpreter) {
  for (const std::string name : {"%PATH%", "A&B", "^"}) {
    SCOPED_TRACE(name);
    testing::PickerSession session;
    session.animations.write(name + ".FLI", fli::encodeFli(demo::bouncingBall(), 3));
    PtyProcess& p = session.start();
    ASSERT_NO_FATAL_FAILURE(session.playFirst());
    ASSERT_TRUE(session.freshMenuAfter("x")) << dump(p.screen());
    ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
  }
}

// The terminal window closes while an animation plays, with movirak the
// session leader (as under xterm -e or ssh -t): everything ends.
TEST(PickerPlays, HangupWhilePlayingEndsThePickerTheInterpreterAndThePlayer) {
  testing::PickerSession session;
  session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = testing::binDir + "/movirak";
  options.workingDirectory = session.animations.path().string();
  PtyProcess p(options);
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
  const std::vector<pid_t> run = p.descendants();
  ASSERT_EQ(run.size(), 2u) << "the interpreter and the player";
  p.hangUp();
  const auto status = p.waitExit(std::chrono::seconds(1));
  ASSERT_TRUE(status.has_value()) << "the picker is still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (const pid_t pid : run) {
    while (!testing::processEnded(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(testing::processEnded(pid)) << "process " << pid << " is left behind";
  }
}

// The signals a process ignores, from the kernel's own account.
unsigned long long ignoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return ~0ULL;
}

// Any signal that ends the picker while the player plays ends the player
// too, through the interpreter, with the terminal restored.
TEST(PickerPlays, SignalsThatEndThePickerEndWhatItStarted) {
  for (int signal : {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(strsignal(signal));
    testing::PickerSession session;
    session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
    LaunchOptions options;
    options.program = testing::binDir + "/movirak";
    options.workingDirectory = session.animations.path().string();
    PtyProcess p(options);
    ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
    p.send("\r");
    ASSERT_TRUE(p.waitUntil(drawing)) << dump(p.screen());
    const std::vector<pid_t> run = p.descendants();
    ASSERT_EQ(run.size(), 2u) << "the interpreter and the player";
    // What the picker ignores for itself (a closed terminal, keys while it
    // waits) reaches the interpreter at its default.
    const pid_t interpreter = run.front();
    EXPECT_EQ(ignoredSignals(interpreter) & (1ULL << (SIGPIPE - 1)), 0u) << "SIGPIPE is ignored by the interpreter";
    ASSERT_EQ(kill(p.pid(), signal), 0);
    const auto status = p.waitExit(std::chrono::seconds(2));
    ASSERT_TRUE(status.has_value()) << "the picker is still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal);
    for (const pid_t pid : run) EXPECT_TRUE(testing::processEnded(pid)) << "process " << pid << " is left behind";
    EXPECT_FALSE(p.screen().altScreen());
    EXPECT_NE(p.lineSettings().c_lflag & ICANON, 0u);
  }
}

// A stop sent to the picker alone, while the player plays, stops the whole
// run, the terminal handed back; fg resumes it, drawing again.
TEST(PickerPlays, AStopSentToThePickerStopsTheWholeRun) {
  testing::PickerSession session;
  session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  LaunchOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-m", "-c", "\"$0\"; echo STOPPED; read line; fg", testing::binDir + "/movirak"};
  options.workingDirectory = session.animations.path().string();
  session.process = std::make_unique<PtyProcess>(options);
  PtyProcess& p = *session.process;
  ASSERT_NO_FATAL_FAILURE(session.playFirst());
  const std::vector<pid_t> run = p.descendants();
  ASSERT_EQ(run.size(), 3u) << "the picker, the interpreter and the player";
  ASSERT_EQ(kill(session.pickerPid(), SIGTSTP), 0);
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& t) { return testing::shows(t, "STOPPED"); })) << dump(p.screen());
  const auto stopped = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    return line.substr(line.rfind(')') + 2, 1) == "T";
  };
  EXPECT_TRUE(p.waitUntil([&](EmulatedTerminal&) { return std::all_of(run.begin(), run.end(), stopped); }))
      << "the interpreter and the player stop too";
  EXPECT_FALSE(p.screen().altScreen()) << "the player handed the terminal back";
  // The shell's "read" has its line only if the terminal is cooked again.
  p.send("\r");
  ASSERT_TRUE(p.waitUntil(drawing)) << "playing goes on after fg: " << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("x")) << dump(p.screen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

// A player killed outright leaves the alternate screen and synchronized
// output on; the picker turns both off before it draws the menu again.
TEST(PickerPlays, APlayerKilledOutrightLeavesNoModesOn) {
  testing::PickerSession session;
  session.addFiles({"ONE.FLI"});
  const std::string script = session.tools.file("comspec");
  std::ofstream(script) << "#!/bin/sh\ncase \"$2\" in DIR*) exec '" << testing::binDir
                        << "/movirak-command' \"$@\";; esac\nprintf '\\033[?1049h\\033[?2026h\\033[?25l'\nkill -KILL $$\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  PtyProcess& p = session.startWith(script);
  ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
  ASSERT_TRUE(session.freshMenuAfter("\r")) << dump(p.screen());
  EXPECT_FALSE(p.screen().altScreen());
  ASSERT_NO_FATAL_FAILURE(session.endWithEsc());
}

}  // namespace
}  // namespace movirak
