/*
 * Drives the picker's menu without a terminal and checks what it leaves in the state, on the
 * console and in the recorded commands. prepare fills a picker's state directly, so no directory
 * listing is needed. Scripted keys then feed runMenu, which keeps reading until the script is
 * empty and InputExhausted is thrown, or until Escape ends the run. The state and console belong
 * to the FakePicker and outlive that exception, so the assertions read them afterwards. The grid
 * table and the wrapping rule are also tested on their own, and the last test goes through
 * runPicker.
 */
#include "picker/menu.h"

#include <gtest/gtest.h>

#include "dos/service_failure.h"
#include "picker/fake_picker.h"
#include "picker/grid_layout.h"
#include "picker/program_frame.h"
#include "picker/screens.h"

namespace movirak {
namespace {

using testing::FakePicker;
using testing::rowText;

// The same values are bound in state.keys and typed by the scripts, so a scripted key equals its
// binding exactly.
const KeyString right = extendedKey(Scan::right), left = extendedKey(Scan::left), up = extendedKey(Scan::up),
                down = extendedKey(Scan::down), home = extendedKey(Scan::home), end = extendedKey(Scan::end),
                enter = "\r", escape = "\x1b";

// A picker with count names NAME1..NAMEn, ready for the menu.
void prepare(FakePicker& fake, int count) {
  // Names are stored from index 1, matching the menu's positions. The selection is not set here:
  // runMenu starts on entry 1 by itself.
  ProgramState& state = fake.picker.state;
  state.title = titleText;
  // The bindings are given by position, so this order must follow the order in which state.keys
  // holds them. Swapping two would silently exchange their actions.
  state.keys = {enter, escape, up, down, left, right, home, end};
  fillGridLayout(state.grid);
  state.count = count;
  for (int i = 1; i <= count; ++i) state.fileList[static_cast<std::size_t>(i)] = "NAME" + std::to_string(i);
}

// Runs the menu on the keys until they run out; the selection then.
int selectionAfter(FakePicker& fake, std::initializer_list<KeyString> keys) {
  fake.keys.keys.assign(keys.begin(), keys.end());
  // Running out of keys is the expected way out. A script containing Escape would throw RunEnded
  // instead and fail here.
  EXPECT_THROW(runMenu(fake.picker), InputExhausted);
  return fake.picker.state.selection;
}

// Rows advance after five places and columns lie 14 apart. Position 12 has 11 places before it:
// two full rows and one more, hence row 3 + 2 = 5 and column 1 + 14 = 15. Numbers outside 1 to 100
// hold row 0 and column 0, which mark them as having no place.
TEST(GridLayout, FivePlacesToARowFromRow3ToRow22) {
  GridLayout grid;
  fillGridLayout(grid);
  const struct {
    int position, row, column;
  } cases[] = {{1, 3, 1}, {2, 3, 15}, {5, 3, 57}, {6, 4, 1}, {12, 5, 15}, {96, 22, 1}, {100, 22, 57},
               {0, 0, 0}, {101, 0, 0}, {999, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(grid.row[static_cast<std::size_t>(c.position)], c.row) << c.position;
    EXPECT_EQ(grid.column[static_cast<std::size_t>(c.position)], c.column) << c.position;
  }
}

// The step is already added when wrapSelection is called, and the previous position is passed for
// moves that must be undone. With 12 names, Down from 9 gives 14, and 14 - 12 = 2. With 3 names,
// Down from 2 gives 7, and 7 - 3 = 4 is still outside the list, so the selection returns to 2.
TEST(WrapSelection, FirstRuleThatAppliesWins) {
  const struct {
    int count, previous, step;
    KeyString key;
    int want;
  } cases[] = {
      {12, 9, 5, down, 2},  {12, 2, -5, up, 9},   {12, 12, 1, right, 1}, {12, 1, -1, left, 12},
      {12, 3, 5, down, 8},  {12, 8, -5, up, 3},   {5, 3, 5, down, 3},    {5, 2, -5, up, 2},
      {5, 5, 1, right, 1},  {100, 98, 5, down, 3}, {0, 1, 1, right, 1},  {0, 1, -1, left, 0},
      // Only the 100 names with a place count.
      {101, 99, 5, down, 4}, {101, 3, -5, up, 98}, {150, 100, 1, right, 1}, {150, 1, -1, left, 100},
      // Fewer than five: a vertical move that would leave the list stays put.
      {3, 2, 5, down, 2},   {1, 1, -5, up, 1},    {4, 4, 5, down, 4},    {0, 1, -5, up, 1},
      {0, 1, 5, down, 1},   {3, 3, 1, right, 1},  {3, 1, -1, left, 3},
  };
  for (const auto& c : cases) {
    ProgramState state;
    state.keys = {enter, escape, up, down, left, right, home, end};
    state.count = c.count;
    state.lastKey = c.key;
    state.selection = c.previous + c.step;
    wrapSelection(state, c.previous);
    EXPECT_EQ(state.selection, c.want) << "count " << c.count << " from " << c.previous << " by " << c.step;
  }
}

// Here the steps come from runMenu itself, starting on entry 1. Three times Down among 12 names
// goes 1, 6, 11, then 16 - 12 = 4. Keys without a binding leave the selection alone.
TEST(Menu, KeysMoveTheSelectionAsTheTableSays) {
  const struct {
    int count;
    std::vector<KeyString> keys;
    int want;
  } cases[] = {
      {12, {end}, 12},           {12, {end, home}, 1},         {12, {right, right, down}, 8},
      {12, {left}, 12},          {12, {up}, 8},                {12, {down, down, down}, 4},
      {12, {"a", "\t", "\b", extendedKey(Scan::pageUp), extendedKey(Scan::del), extendedKey(59)}, 1},
      {3, {down}, 3},            {3, {up, right}, 2},          {1, {right, left, up}, 1},
      {0, {right, home}, 1},     {100, {end, down}, 5},
  };
  for (const auto& c : cases) {
    FakePicker fake;
    prepare(fake, c.count);
    fake.keys.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_THROW(runMenu(fake.picker), InputExhausted);
    EXPECT_EQ(fake.picker.state.selection, c.want) << "count " << c.count;
  }
}

TEST(Menu, DrawsTheGridAndAnEightColumnBar) {
  FakePicker fake;
  prepare(fake, 7);
  fake.picker.state.fileList[2] = "ABCDEFGH";
  // Moving right once puts the bar on entry 2 and also shows that entry 1 gets its normal
  // attribute back.
  selectionAfter(fake, {right});
  const TextConsole& c = fake.console;
  // rowText returns a string counted from 0 while cell counts columns from 1, so offset 33 here is
  // the column 34 checked below.
  EXPECT_EQ(rowText(c, 1).substr(33, 13), "M O V I R A K");
  EXPECT_EQ(rowText(c, 2), std::string(80, '\xc4'));
  EXPECT_EQ(rowText(c, 3).substr(0, 62), "NAME1         ABCDEFGH      NAME3         NAME4         NAME5 ");
  EXPECT_EQ(rowText(c, 4).substr(0, 20), "NAME6         NAME7 ");
  EXPECT_EQ(c.cell(1, 34).attribute, 0x1F);
  EXPECT_EQ(c.cell(2, 1).attribute, 0x1F);
  for (int column = 15; column <= 22; ++column) EXPECT_EQ(c.cell(3, column).attribute, 0x4F) << column;
  EXPECT_EQ(c.cell(3, 23).attribute, 0x17);
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(c.cell(3, column).attribute, 0x17) << "unhighlighted";
}

// The bar's width does not depend on the name: three letters, or no name at all, still give eight
// highlighted cells, and the ninth stays normal.
TEST(Menu, ShortNameGetsBlankFillAndEmptyListAnEightBlankBar) {
  FakePicker fake;
  prepare(fake, 1);
  fake.picker.state.fileList[1] = "ABC";
  selectionAfter(fake, {});
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(fake.console.cell(3, column).attribute, 0x4F);
  EXPECT_EQ(fake.console.cell(3, 9).attribute, 0x17);

  FakePicker empty;
  prepare(empty, 0);
  selectionAfter(empty, {});
  EXPECT_EQ(rowText(empty.console, 3), std::string(80, ' '));
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(empty.console.cell(3, column).attribute, 0x4F);
}

TEST(Menu, EnterRunsThePlayerAndDrawsAFreshMenu) {
  FakePicker fake;
  prepare(fake, 12);
  // No action is set, so the command is recorded and nothing runs. The selection was 3 when Enter
  // was pressed; 1 afterwards shows that the menu began anew.
  EXPECT_EQ(selectionAfter(fake, {right, right, enter}), 1) << "back on the first entry";
  EXPECT_EQ(fake.services.lines, (std::vector<std::string>{"QUICKFLI NAME3.FLI"}));
  EXPECT_EQ(fake.console.cell(3, 29).attribute, 0x17);
  EXPECT_EQ(fake.console.cell(3, 1).attribute, 0x4F);

  FakePicker empty;
  prepare(empty, 0);
  selectionAfter(empty, {enter});
  // With no names, entry 1 is an empty string, and the extension is still added to it.
  EXPECT_EQ(empty.services.lines, (std::vector<std::string>{"QUICKFLI .FLI"}));
}

TEST(Menu, UnsafeNameIsNeverHandedOverAndTheLastRowSaysSo) {
  const std::string notice = "This name cannot be handed to the COMSPEC interpreter as it stands.";
  // The literal \x01 is split from the B because a hex escape takes in all hex digits that follow,
  // and B is one.
  for (const std::string name : {"A B", "A>B", "A|B", "A&B", "A^B", "A%B", "A;B", "A,B", "A=B", "A\"B", "A<B",
                                 "A\tB", "A\x01" "B", "A\x7f"}) {
    FakePicker fake;
    prepare(fake, 2);
    fake.picker.state.fileList[1] = name;
    fake.keys.keys = {enter};
    EXPECT_THROW(runMenu(fake.picker), InputExhausted);
    EXPECT_TRUE(fake.services.lines.empty()) << name;
    EXPECT_EQ(rowText(fake.console, 25).substr(0, notice.size()), notice) << name;
    EXPECT_EQ(fake.console.cell(25, 1).attribute, 0x17) << "in the menu's colours";
    // The next key takes the line away; the menu stays as it is.
    EXPECT_EQ(selectionAfter(fake, {right}), 2);
    EXPECT_EQ(rowText(fake.console, 25), std::string(80, ' ')) << name;
  }
}

// The bundled interpreter reads "%", "&" and "^" as letters, as DOS did.
TEST(Menu, TheBundledInterpreterTakesWhatOnlyOthersReadSpecially) {
  for (const std::string name : {"%PATH%", "A&B", "^"}) {
    FakePicker fake;
    // This switches the fake's takesAsOneArgument from isSafeArgument to isLiteralArgument. A&B,
    // refused in the test above, is therefore handed over here.
    fake.services.bundledInterpreter = true;
    prepare(fake, 2);
    fake.picker.state.fileList[1] = name;
    selectionAfter(fake, {enter});
    EXPECT_EQ(fake.services.lines, std::vector<std::string>{"QUICKFLI " + name + ".FLI"});
  }
}

TEST(Menu, TheScreenIsShownBeforeEveryWaitForAKey) {
  FakePicker fake;
  prepare(fake, 4);
  // An empty KeyString means no key is waiting. The two of them cause the two waits and the two
  // presents counted below; right and escape are handled without either.
  fake.keys.keys = {KeyString{}, right, KeyString{}, escape};
  EXPECT_THROW(runMenu(fake.picker), RunEnded);
  EXPECT_EQ(fake.keys.awaits, 2);
  EXPECT_EQ(fake.output.presents, 2);
}

TEST(Menu, EscEndsOnTheFarewellScreen) {
  FakePicker fake;
  prepare(fake, 4);
  fake.keys.keys = {right, escape};
  EXPECT_THROW(runMenu(fake.picker), RunEnded);
  EXPECT_EQ(rowText(fake.console, 3).substr(0, 28), "Thank You For Using MOVIRAK.");
}

// In an empty list, End selects the count, 0, and Left goes from 1 to 0. Position 0 has row 0 and
// column 0 in the grid, so drawing the bar there must fail instead of marking some cell.
TEST(Menu, PositionsWithoutAPlaceTakeTheErrorRoute) {
  const struct {
    int count;
    std::vector<KeyString> keys;
  } cases[] = {{0, {end}}, {0, {left}}};
  for (const auto& c : cases) {
    FakePicker fake;
    prepare(fake, c.count);
    fake.keys.keys.assign(c.keys.begin(), c.keys.end());
    try {
      runMenu(fake.picker);
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::illegalFunctionCall);
      // Only the expected failure skips ADD_FAILURE. Running out of keys is swallowed below so
      // that it reaches ADD_FAILURE and is reported with its count.
      continue;
    } catch (const InputExhausted&) {
    }
    ADD_FAILURE() << "count " << c.count << ": no failure";
  }
}

TEST(Menu, MoreThan100NamesShowAndMoveOverTheFirst100) {
  for (const int count : {100, 101, 109, 110, 150, 999}) {
    FakePicker fake;
    prepare(fake, count);
    EXPECT_EQ(selectionAfter(fake, {end}), 100) << count;
    EXPECT_EQ(rowText(fake.console, 1).substr(33, 13), "M O V I R A K") << "nothing scrolls: " << count;
    EXPECT_EQ(rowText(fake.console, 22).substr(56, 8), "NAME100 ") << count;
    for (int column = 57; column <= 64; ++column) EXPECT_EQ(fake.console.cell(22, column).attribute, 0x4F);
    EXPECT_EQ(rowText(fake.console, 23), std::string(80, ' ')) << count;
    // The last row says how many have no place and how to play them, and
    // only when some have none; a listing cut at the list's end may hold more.
    const std::string notice = "The menu has 100 of the " + std::to_string(count) + (count == 999 ? " or more" : "") +
                               " animations here; the others: quickfli NAME";
    // The whole row is compared, so the notice is padded to 80 columns. At its longest, for 999,
    // it has 78 characters; a text over 80 would make the unsigned subtraction wrap round.
    EXPECT_EQ(rowText(fake.console, 25), count > 100 ? notice + std::string(80 - notice.size(), ' ') : std::string(80, ' '))
        << count;
    EXPECT_EQ(fake.console.cell(25, 1).attribute, 0x17) << "in the menu's colours";
    // The run before ended on 100, yet Left gives 100 and not 99, because each runMenu call starts
    // again on entry 1.
    EXPECT_EQ(selectionAfter(fake, {left}), 100) << "Left from 1 wraps to 100: " << count;
    EXPECT_EQ(selectionAfter(fake, {end, right}), 1) << count;
    EXPECT_EQ(selectionAfter(fake, {up}), 96) << "Up from 1: 100 + 1 - 5: " << count;
  }
}

// The very first command fails, and the fake records the line before running the action, so it is
// still listed. runPicker handles the failure itself and returns normally, and the single line
// shows that no further command followed.
TEST(ErrorRoute, FailureDeepInsideEndsOnTheNoFilesScreen) {
  FakePicker fake;
  fake.services.action = [](std::string_view) { throw ServiceFailure(FailureCode::illegalFunctionCall); };
  runPicker(fake.picker);
  EXPECT_EQ(rowText(fake.console, 3).substr(0, 19), "No Fli Files Found.");
  EXPECT_EQ(fake.services.lines, (std::vector<std::string>{"DIR *.FLI >~"}));
}

}  // namespace
}  // namespace movirak
