/*
 * Draws the start-up banner, the framed status box and the two closing screens. Centred text and
 * the box get their start column from roundHalfEven, then move to column 1 of the row and tab
 * across. The closing screens share one heading and finish by throwing RunEnded, so control passes
 * to whoever catches that and not back to their caller.
 */
#include "picker/screens.h"

#include <string>

namespace movirak {

namespace {

constexpr char doubleBar = '\xcd';
constexpr char topLeft = '\xc9';
constexpr char topRight = '\xbb';
constexpr char side = '\xba';
constexpr char bottomLeft = '\xc8';
constexpr char bottomRight = '\xbc';

constexpr int bannerWidth = 38;

// count must not be negative: the cast would turn it into an enormous length.
std::string repeated(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// The title and the rule that both closing screens open with.
void drawClosingHeading(Picker& picker) {
  picker.services.closeAll();
  picker.console.setColour(15, 0, 0);
  // Clearing here lets a closing screen be drawn again from the top after a failure partway
  // through.
  picker.console.clearScreen();
  picker.console.printText(titleText, Ending::line);
  picker.console.printText(repeated(singleBar, TextConsole::columns), Ending::none);
}

}  // namespace

int roundHalfEven(float value) {
  // The whole part and the rest are exact at the sizes a screen has; done
  // by hand, so that the program needs no maths library to start.
  const int whole = static_cast<int>(value);
  // The cast cuts toward zero, so rest has the sign of value: 33.5 gives 33 and 0.5, -2.5 gives -2
  // and -0.5.
  const float rest = value - static_cast<float>(whole);
  const bool odd = whole % 2 != 0;
  // A tie moves only away from an odd whole part: 33.5 becomes 34, while 34.5 stays 34.
  if (rest > 0.5f || (rest == 0.5f && odd)) return whole + 1;
  if (rest < -0.5f || (rest == -0.5f && odd)) return whole - 1;
  return whole;
}

void drawCentred(TextConsole& console, int row, std::string_view text) {
  console.locate(row, 1);
  console.tabTo(roundHalfEven(40.0f - static_cast<float>(text.size()) / 2.0f));
  console.printText(text, Ending::none);
}

void drawMessageBox(TextConsole& console, std::string_view text) {
  const int n = static_cast<int>(text.size());
  // The frame and its space take two columns before the text, hence 38 where drawCentred has 40.
  // For 28 characters left is 24 and the text starts at 26, just where drawCentred would put it.
  const int left = roundHalfEven(38.0f - static_cast<float>(n) / 2.0f);
  const std::string bar = repeated(doubleBar, n + 2);
  console.setColour(7, 1, 1);
  console.locate(20, 1);
  console.tabTo(left);
  // bar has to be a std::string: adding two plain chars would add their codes.
  console.printText(topLeft + bar + topRight, Ending::none);
  console.locate(21, 1);
  console.tabTo(left);
  // The braces make a string of these two characters; parentheses would take side as a repeat
  // count.
  console.printText(std::string{side, ' '}, Ending::none);
  console.setColour(31);
  console.printText(text, Ending::none);
  console.setColour(7);
  console.printText(std::string{' ', side}, Ending::none);
  console.locate(22, 1);
  console.tabTo(left);
  console.printText(bottomLeft + bar + bottomRight, Ending::none);
}

void drawBanner(TextConsole& console, const ProgramState& state) {
  // Needs a name of its own, because lines holds only views of it and a temporary would be gone
  // before the loop draws.
  const std::string rule = repeated(doubleBar, bannerWidth);
  const struct {
    int foreground;
    int row;
    std::string_view text;
  } lines[] = {
      {15, 5, rule},          {14, 6, state.title},   {15, 7, rule},  {12, 8, state.version},
      {12, 9, state.notice},  {12, 10, state.maker},  {15, 11, rule},
  };
  for (const auto& line : lines) {
    console.setColour(line.foreground);
    drawCentred(console, line.row, line.text);
  }
}

void showNoFilesScreen(Picker& picker) {
  TextConsole& console = picker.console;
  drawClosingHeading(picker);
  console.printText("No Fli Files Found.", Ending::line);
  console.setColour(7);
  console.printText("", Ending::line);
  console.printText("This program MUST be in the same directory", Ending::line);
  console.printText("  as the PLAY.EXE program, and the FLI ", Ending::line);
  console.printText("  animation files.", Ending::line);
  // The outer try in runPicker catches this, even when the screen is drawn from its error route.
  throw RunEnded{};
}

void showFarewellScreen(Picker& picker) {
  TextConsole& console = picker.console;
  drawClosingHeading(picker);
  console.setColour(7);
  console.printText("Thank You For Using MOVIRAK.", Ending::line);
  console.printText("", Ending::line);
  console.printText("Veltharion Co.", Ending::line);
  console.printText("Attn. The Maker", Ending::line);
  console.printText("P.O. Box 0000", Ending::line);
  console.printText("Sampletown, ST 00000", Ending::line);
  throw RunEnded{};
}

}  // namespace movirak
