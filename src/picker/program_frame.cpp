/*
 * Carries one run from first screen to last: startUp fills the state, draws the banner, then
 * builds and sorts the list before entering the menu, and runPicker turns the exceptions that end
 * all this into a return value. RunEnded is the ordinary way out; a ServiceFailure leads to the
 * no-files screen, which itself throws RunEnded.
 */
#include "picker/program_frame.h"

#include "dos/service_failure.h"
#include "picker/file_list.h"
#include "picker/grid_layout.h"
#include "picker/menu.h"
#include "picker/screens.h"
#include "picker/sort_file_list.h"

namespace movirak {

namespace {

KeyTable pcKeyTable() {
  return KeyTable{
      .enter = ordinaryKey('\r'),
      .escape = ordinaryKey('\x1b'),
      .up = extendedKey(Scan::up),
      .down = extendedKey(Scan::down),
      .left = extendedKey(Scan::left),
      .right = extendedKey(Scan::right),
      .home = extendedKey(Scan::home),
      .end = extendedKey(Scan::end),
  };
}

void startUp(Picker& picker) {
  ProgramState& state = picker.state;
  picker.console.setColour(7, 1, 1);
  picker.console.clearScreen();
  state.title = titleText;
  state.version = versionText;
  state.notice = noticeText;
  state.maker = makerText;
  state.keys = pcKeyTable();
  fillGridLayout(state.grid);
  // Reads the four texts from state, so they must be set first.
  drawBanner(picker.console, state);
  buildFileList(picker);
  sortFileList(picker);
  runMenu(picker);
}

}  // namespace

std::string runPicker(Picker& picker) {
  const ScratchCleanup cleanup(picker);
  std::string reason;
  try {
    // Two levels, because a RunEnded thrown inside the inner handler can be caught only by a try
    // around it.
    try {
      startUp(picker);
    } catch (const ServiceFailure& failure) {
      reason = failure.reason();
      // The error route: whatever was under way is abandoned. It stays armed
      // while the no-files screen is drawn, so a failure there draws it again.
      while (true) {
        // The screen never returns normally, so RunEnded is what ends the loop; reason keeps the
        // first failure's text.
        try {
          showNoFilesScreen(picker);
        } catch (const ServiceFailure&) {
        }
      }
    }
  } catch (const RunEnded&) {
  }
  return reason;
}

}  // namespace movirak
