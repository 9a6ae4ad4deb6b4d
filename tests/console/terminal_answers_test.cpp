/*
 * Checks, with replies written out by hand and no terminal attached, how a terminal's answers
 * become a record of what it can do. Replies are folded one at a time into a TerminalAnswers, and
 * a size still missing is then worked out from the window. The record is turned into a line of
 * words and read back. The query strings are tested for what they must end with and for what they
 * must leave out within tmux or GNU screen.
 */
#include "console/terminal_answers.h"

#include <gtest/gtest.h>

namespace movirak {
namespace {

// All the replies go, in the order listed, into one record that starts from its defaults, so a
// case can show how a later reply adds to an earlier one: a refused "0$r" followed by ">64;0;0c"
// still ends with directColour set.
TerminalAnswers answersTo(std::initializer_list<TerminalReply> replies) {
  TerminalAnswers answers;
  for (const TerminalReply& reply : replies) takeAnswer(answers, reply);
  return answers;
}

TEST(TerminalAnswers, WhatEachAnswerSays) {
  EXPECT_TRUE(answersTo({{'[', "?62;4;22c"}}).sixel);
  EXPECT_TRUE(answersTo({{'[', "?62;4;22c"}}).answered);
  EXPECT_FALSE(answersTo({{'[', "?4;22c"}}).sixel) << "the first number is the class, not an attribute";
  EXPECT_FALSE(answersTo({{'[', "?62;22c"}}).sixel);
  EXPECT_TRUE(answersTo({{'_', "Gi=31;OK"}}).kittyGraphics);
  EXPECT_FALSE(answersTo({{'_', "Gi=31;ENOENT:no such file"}}).kittyGraphics);
  EXPECT_FALSE(answersTo({{'_', "Gi=7;OK"}}).kittyGraphics) << "someone else's image";
  // The same colour 1, 2, 3 in the spellings a terminal may report it in: colons with an empty
  // colour space field, colons without that field, and semicolons. The leading 0 is a reset and
  // may be absent.
  for (const char* kept : {"1$r0;48:2::1:2:3m", "1$r48:2:1:2:3m", "1$r0;48;2;1;2;3m"}) {
    EXPECT_TRUE(answersTo({{'P', kept}}).directColour) << kept;
  }
  EXPECT_FALSE(answersTo({{'P', "1$r0;48;5;17m"}}).directColour) << "brought down to 256 colours";
  EXPECT_FALSE(answersTo({{'P', "0$r"}}).directColour);
  // zutty, by its secondary attributes; xterm's and urxvt's say nothing of colour.
  EXPECT_TRUE(answersTo({{'P', "0$r"}, {'[', ">64;0;0c"}}).directColour);
  EXPECT_FALSE(answersTo({{'[', ">41;379;0c"}}).directColour);
  EXPECT_FALSE(answersTo({{'[', ">85;95;0c"}}).directColour);
  EXPECT_FALSE(answersTo({{'[', ">64;0;0c"}}).answered) << "the primary attributes end the answers";
  const TerminalAnswers cell = answersTo({{'[', "6;17;8t"}});
  EXPECT_EQ(cell.cellHeight, 17);
  EXPECT_EQ(cell.cellWidth, 8);
  // The report gives height before width. A height of 0 makes the whole pair unusable, so the
  // width of 8 is not taken either.
  EXPECT_EQ(answersTo({{'[', "6;0;8t"}}).cellWidth, 0);
  // VTE gives its text area's size, not its cell's: the cell's follows from it.
  TerminalAnswers vte = answersTo({{'[', "4;575;800t"}});
  EXPECT_EQ(vte.cellWidth, 0);
  // The text area is 575 high and 800 wide, so 80 columns give 800 / 80 = 10 and 25 rows give 575
  // / 25 = 23.
  cellsFromWindow(vte, 80, 25);
  EXPECT_EQ(vte.cellWidth, 10);
  EXPECT_EQ(vte.cellHeight, 23);
  TerminalAnswers both = answersTo({{'[', "4;575;800t"}, {'[', "6;17;8t"}});
  cellsFromWindow(both, 80, 25);
  EXPECT_EQ(both.cellWidth, 8) << "the cell's own size first";
  EXPECT_FALSE(answersTo({{']', "11;rgb:0000/0000/0000"}}).answered) << "an answer to nobody's question";
  // Flags of 0 still count, since replying at all shows that the protocol is known. Two
  // parameters, or none, are not such a reply.
  EXPECT_TRUE(answersTo({{'[', "?0u"}}).kittyKeyboard);
  EXPECT_TRUE(answersTo({{'[', "?31u"}}).kittyKeyboard);
  EXPECT_FALSE(answersTo({{'[', "?1;2u"}}).kittyKeyboard);
  EXPECT_FALSE(answersTo({{'[', "?u"}}).kittyKeyboard);
}

TEST(TerminalAnswers, TheDeviceAttributesComeLastAndEndTheWait) {
  // A terminal answers in the order it is asked, so a question placed after the device attributes
  // would be answered once the wait is over. graphicsQueries() is wrapped because the braced list
  // needs a single element type.
  for (const std::string& queries : {terminalQueries(false), terminalQueries(true), terminalQueries(true, true),
                                     pickerQueries(), pickerQueries(true), std::string(graphicsQueries())}) {
    EXPECT_EQ(queries.substr(queries.size() - 3), "\x1b[c");
  }
  EXPECT_TRUE(isLastAnswer({'[', "?1;2c"}));
  EXPECT_FALSE(isLastAnswer({'[', ">41;390;0c"})) << "the secondary attributes";
  EXPECT_FALSE(isLastAnswer({'_', "Gi=31;OK"}));
}

// What the picker learned, passed to the player as one line and read back;
// a line that is not one is nobody's answers.
TEST(TerminalAnswers, ThePickersAnswersGoToThePlayerWhole) {
  TerminalAnswers all;
  all.answered = all.sixel = all.kittyGraphics = all.directColour = true;
  all.cellWidth = 9;
  all.cellHeight = 18;
  const std::string line = describeAnswers(all);
  // The line has width before height, the reverse of the terminal's own "6;17;8t" report.
  EXPECT_EQ(line, "answered sixel kitty-graphics direct-colour cell=9x18");
  const auto back = answersDescribed(line);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->answered && back->sixel && back->kittyGraphics && back->directColour);
  EXPECT_EQ(back->cellWidth, 9);
  EXPECT_EQ(back->cellHeight, 18);
  // "silent" is a valid line, saying that nothing answered, and so differs from a line that cannot
  // be read, which gives nullopt.
  EXPECT_FALSE(answersDescribed("silent")->answered);
  EXPECT_FALSE(answersDescribed("answered graphics-unasked")->graphicsAsked);
  EXPECT_EQ(pickerQueries().find("\x1b_G"), std::string::npos) << "no question a terminal may show as text";
  // One unknown word or half a cell size rejects the whole line, even where the words before it
  // are good.
  for (const std::string_view wrong : {"", "yes", "answered sixel bogus", "answered cell=9", "answered cell=x18"}) {
    EXPECT_FALSE(answersDescribed(wrong).has_value()) << wrong;
  }
}

// tmux and GNU screen take an APC string for a window title: within them
// the kitty graphics question is never asked.
TEST(TerminalAnswers, NoGraphicsQuestionWithinAMultiplexer) {
  EXPECT_NE(terminalQueries(false).find("\x1b_G"), std::string_view::npos);
  // The search is for the bare APC opening, without the G, so that no other APC string passes
  // either.
  EXPECT_EQ(terminalQueries(true).find("\x1b_"), std::string_view::npos);
  EXPECT_NE(terminalQueries(true).find("\x1bP$qm"), std::string_view::npos) << "the other questions stay";
  EXPECT_TRUE(withinMultiplexerFrom("/tmp/tmux-0/default,1,0", nullptr, "xterm"));
  EXPECT_TRUE(withinMultiplexerFrom(nullptr, "123.pts-0", "xterm"));
  EXPECT_TRUE(withinMultiplexerFrom(nullptr, nullptr, "tmux-256color"));
  EXPECT_TRUE(withinMultiplexerFrom(nullptr, nullptr, "screen.xterm-256color"));
  EXPECT_FALSE(withinMultiplexerFrom("", nullptr, "xterm-256color"));
  EXPECT_FALSE(withinMultiplexerFrom(nullptr, nullptr, nullptr));
}

// GNU screen passes a DECRQSS on to the terminal outside, which shows it
// as text on the menu: within screen itself it is never asked.
TEST(TerminalAnswers, NoDecrqssWithinGnuScreen) {
  for (const std::string& queries : {terminalQueries(true, true), pickerQueries(true)}) {
    EXPECT_EQ(queries.find("\x1bP"), std::string::npos) << ::testing::PrintToString(queries);
    EXPECT_NE(queries.find("\x1b[14t"), std::string::npos) << "the other questions stay";
  }
  EXPECT_NE(pickerQueries(false).find("\x1bP$qm"), std::string::npos);
  EXPECT_TRUE(withinGnuScreenFrom(nullptr, "123.pts-0.host", "xterm-256color"));
  EXPECT_TRUE(withinGnuScreenFrom(nullptr, nullptr, "screen.xterm-256color"));
  // The first argument outranks the terminal's name, as tmux may call itself "screen" too.
  EXPECT_FALSE(withinGnuScreenFrom("/tmp/tmux-0/default,1,0", nullptr, "screen")) << "tmux, named screen";
  EXPECT_FALSE(withinGnuScreenFrom(nullptr, nullptr, "tmux-256color"));
  EXPECT_FALSE(withinGnuScreenFrom(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace movirak
