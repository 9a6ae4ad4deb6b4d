#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace movirak {

// What the terminal says of itself in answer to terminalQueries().
struct TerminalAnswers {
  bool answered = false;       // its device attributes came: the answers before them are all there are
  bool sixel = false;          // device attribute 4
  bool kittyGraphics = false;  // the kitty graphics query was answered OK
  bool directColour = false;   // an SGR of 24-bit colour was kept as such
  bool kittyKeyboard = false;  // its keyboard flags were reported: the protocol is there
  int cellWidth = 0, cellHeight = 0;  // in pixels; 0 when not said
  int windowWidth = 0, windowHeight = 0;  // the text area in pixels, which VTE says where it says no cell size
  bool graphicsAsked = true;   // false: the kitty graphics question was left out
};

// The questions, in one write: kitty graphics, direct colour (DECRQSS of a
// 24-bit SGR, reset at once), the text area's and the cell's size in
// pixels, the secondary device attributes (which name a terminal that keeps
// 24-bit colour without saying so), and last the primary device
// attributes, which every terminal answers. Within tmux or GNU screen,
// which take the graphics question's string for a window title, and pass
// no kitty pictures on anyway, that question is left out; within GNU
// screen, which shows a DECRQSS as text on the terminal outside, that one too.
std::string terminalQueries(bool withinMultiplexer, bool withinGnuScreen = false);

// Whether TMUX, STY or TERM say the program runs within tmux or GNU screen;
// within GNU screen itself.
bool withinMultiplexerFrom(const char* tmux, const char* sty, const char* term);
bool withinGnuScreenFrom(const char* tmux, const char* sty, const char* term);

// The picker's questions: the kitty keyboard protocol's flags, then those of
// terminalQueries() that no terminal shows as text, so that what it learns
// can be passed on to the player: all but the kitty graphics question, which
// the player asks, with the device attributes, only of a terminal that answers.
std::string pickerQueries(bool withinGnuScreen = false);
std::string_view graphicsQueries();

// The answers as one line for the commands the picker runs, and read back;
// nothing from a line that is not one (the user's own, say).
inline constexpr const char* answersVariable = "QUICKFLI_TERMINAL";
std::string describeAnswers(const TerminalAnswers& answers);
std::optional<TerminalAnswers> answersDescribed(std::string_view line);

// Where the terminal gave its text area's size but not its cell's, the
// cell's from it, for a text area of columns x rows.
void cellsFromWindow(TerminalAnswers& answers, int columns, int rows);

// True for the answer that comes last, the primary device attributes.
bool isLastAnswer(const TerminalReply& reply);

// Takes what one reply says into answers; any other reply changes nothing.
void takeAnswer(TerminalAnswers& answers, const TerminalReply& reply);

}  // namespace movirak
