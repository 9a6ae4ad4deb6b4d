/*
 * Draws the grid of names and runs the loop that waits for a key, moves the highlight bar, starts
 * the player or ends the run. The selection is a slot number in the file list, and the grid turns
 * it into a screen place. Painting reads the current selection, so the bar is taken off before the
 * selection changes and put back at the top of the loop.
 */
#include "picker/menu.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "dos/command_line.h"
#include "picker/screens.h"

namespace movirak {

namespace {

constexpr int barWidth = 8;
// Must equal the number of names the grid puts in a row, so that a plain Up or Down stays in its
// column.
constexpr int rowStep = 5;

// The screen place of a list position; one outside the tables has none
// (row 0), which locate refuses like any other position without a place.
std::pair<int, int> placeOf(const GridLayout& grid, int position) {
  if (position < 0 || position > fileListSlots) return {0, 0};
  return {grid.row[static_cast<std::size_t>(position)], grid.column[static_cast<std::size_t>(position)]};
}

void paintEntry(Picker& picker, ColourPair colours) {
  const ProgramState& state = picker.state;
  const auto [row, column] = placeOf(state.grid, state.selection);
  picker.console.locate(row, column);
  picker.console.setColour(colours.foreground, colours.background);
  const std::string& name = state.fileList[static_cast<std::size_t>(state.selection)];
  picker.console.printText(name, Ending::none);
  // DUCK gets four blanks, so the bar is eight cells wide for short names too; a longer name gets
  // none, as a negative fill cast to size_t would be huge.
  const int fill = barWidth - static_cast<int>(name.size());
  picker.console.printText(std::string(static_cast<std::size_t>(fill > 0 ? fill : 0), ' '), Ending::none);
}

void highlightEntry(Picker& picker) { paintEntry(picker, picker.state.highlight); }
void unhighlightEntry(Picker& picker) { paintEntry(picker, picker.state.normal); }

void waitKey(Picker& picker) {
  while (true) {
    KeyString key = picker.keys.readKey();
    if (!key.empty()) {
      picker.state.lastKey = std::move(key);
      return;
    }
    // The screen is presented here only when no key is pending, so queued keys are worked off
    // first.
    picker.output.present();
    picker.keys.awaitKey();
  }
}

constexpr int noticeRow = TextConsole::rows;
constexpr std::string_view refusedNotice = "This name cannot be handed to the COMSPEC interpreter as it stands.";

// A line on the menu's last row, in the menu's colours; empty clears it.
void showNotice(Picker& picker, std::string_view text) {
  const ColourPair& normal = picker.state.normal;
  picker.console.setColour(normal.foreground, normal.background);
  picker.console.locate(noticeRow, 1);
  std::string line(text);
  // resize both pads and cuts: the blanks wipe out a longer notice printed before.
  line.resize(TextConsole::columns - 1, ' ');
  picker.console.printText(line, Ending::none);
}

// What the last row says while no other notice stands there: how many
// animations have no place on the menu, if any, and how to play them. A
// listing as long as the list's slots may have been cut there.
std::string restingNotice(const ProgramState& state) {
  if (state.count <= gridPlaces) return {};
  const std::string count = std::to_string(state.count) + (state.count >= fileListSlots ? " or more" : "");
  return "The menu has " + std::to_string(gridPlaces) + " of the " + count + " animations here; the others: quickfli NAME";
}

// Runs the player on the selected name; false when the interpreter would
// misread the name, which the last row then says.
bool launchPlayer(Picker& picker) {
  const std::string& name = picker.state.fileList[static_cast<std::size_t>(picker.state.selection)];
  if (!picker.services.takesAsOneArgument(name + ".FLI")) {
    showNotice(picker, refusedNotice);
    return false;
  }
  picker.services.runCommand("QUICKFLI " + name + ".FLI");
  // true means only that the command was run; how the player fared is not looked at.
  return true;
}

void drawMenu(Picker& picker) {
  TextConsole& console = picker.console;
  const ProgramState& state = picker.state;
  console.setColour(state.normal.foreground, state.normal.background);
  console.clearScreen();
  console.setColour(15);
  drawCentred(console, 1, state.title);
  console.printText(std::string(TextConsole::columns, singleBar), Ending::none);
  console.setColour(7);
  console.locate(3, 1);
  // The names are printed by zones, not by locate, so their places have to agree with the grid the
  // bar uses: name 7 belongs at row 4, column 15.
  for (int i = 1; i <= shownCount(state); ++i) {
    console.printText(state.fileList[static_cast<std::size_t>(i)], Ending::zone);
  }
  if (const std::string notice = restingNotice(state); !notice.empty()) showNotice(picker, notice);
}

void move(Picker& picker, int step) {
  ProgramState& state = picker.state;
  unhighlightEntry(picker);
  const int previous = state.selection;
  state.selection += step;
  wrapSelection(state, previous);
}

}  // namespace

int shownCount(const ProgramState& state) { return std::min(state.count, gridPlaces); }

void wrapSelection(ProgramState& state, int previous) {
  const KeyString& key = state.lastKey;
  int& selection = state.selection;
  const int count = shownCount(state);
  if (selection < 1 && key == state.keys.up) {
    // From 2 of 10, Up gives 10 + 2 - 5 = 7, the same column in the last row; with 12 names it
    // gives 9, in another column.
    selection = count + previous - rowStep;
  } else if (selection < 1 && key == state.keys.left) {
    selection = count;
  } else if (selection > count && key == state.keys.down) {
    // From 8 of 10, Down gives 8 + 5 - 10 = 3.
    selection = previous + rowStep - count;
  } else if (selection > count) {
    selection = 1;
  }
  const bool vertical = key == state.keys.up || key == state.keys.down;
  // With 3 names, Up from 1 gives 3 + 1 - 5 = -1 and is undone, while Down from 1 gives 3 and
  // stands.
  if (count < rowStep && vertical && (selection < 1 || selection > count)) selection = previous;
}

void runMenu(Picker& picker) {
  ProgramState& state = picker.state;
  const KeyTable& keys = state.keys;
  while (true) {
    drawMenu(picker);
    // After the player has run, the menu is drawn afresh and the bar starts again at the first
    // name.
    state.selection = 1;
    bool played = false;
    bool noticeShown = false;
    while (!played) {
      highlightEntry(picker);
      waitKey(picker);
      // A refusal notice lasts until the next key, whichever it is; exchange clears the flag so
      // that later keys do not repaint the row.
      if (std::exchange(noticeShown, false)) showNotice(picker, restingNotice(state));
      const KeyString& key = state.lastKey;
      if (key == keys.right) {
        move(picker, 1);
      } else if (key == keys.left) {
        move(picker, -1);
      } else if (key == keys.up) {
        move(picker, -rowStep);
      } else if (key == keys.down) {
        move(picker, rowStep);
      } else if (key == keys.home) {
        unhighlightEntry(picker);
        state.selection = 1;
      } else if (key == keys.escape) {
        showFarewellScreen(picker);
      } else if (key == keys.end) {
        unhighlightEntry(picker);
        state.selection = shownCount(state);
      } else if (key == keys.enter) {
        played = launchPlayer(picker);
        noticeShown = !played;
      }
    }
  }
}

}  // namespace movirak
