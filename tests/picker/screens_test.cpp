/*
 * Checks the picker's drawing helpers and closing screens by reading back what they leave on the
 * console: characters, colour attributes, cursor and border. One rounding rule accounts for both
 * the start columns of centred text and the left edges of the message box. The drawing tests need
 * a bare console, while the closing screens run on a fake picker and must end by throwing
 * RunEnded, so their screen is examined after the exception. Rows and columns count from 1 on the
 * console but from 0 in the strings cut out of it.
 */
#include "picker/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "picker/fake_picker.h"
#include "dos/service_failure.h"

namespace movirak {
namespace {

using testing::FakePicker;

// A channel left open, as a failure in the middle of reading would leave it.
void openScratch(FakePicker& fake) {
  fake.services.files["~"] = "x\r\n";
  fake.services.openInput(1, "~");
}

// Asks about the channel that openScratch opens, so a test has to call that first for the answer
// to show that anything was closed.
bool channelClosed(const FakePicker& fake) { return !fake.services.isOpen(1); }
using testing::rowText;

// Returns 0 for a blank row, which cannot be mistaken for a column because columns start at 1.
int firstNonBlank(const TextConsole& console, int row) {
  for (int column = 1; column <= TextConsole::columns; ++column) {
    if (console.cell(row, column).character != ' ') return column;
  }
  return 0;
}

TEST(RoundHalfEven, NearestAndTiesToTheEvenNeighbour) {
  const struct {
    float value;
    int rounded;
  } cases[] = {{33.5f, 34}, {34.5f, 34}, {30.5f, 30}, {28.5f, 28}, {21.0f, 21}, {0.0f, 0},   {-0.5f, 0},
               {-1.5f, -2}, {-2.5f, -2}, {0.49f, 0},  {0.51f, 1},  {-0.51f, -1}, {79.75f, 80}, {1.25f, 1}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

TEST(DrawCentred, StartColumnsFollowTheRounding) {
  const struct {
    // Each column is 40 - length / 2, ties going to the even neighbour: 13 characters give 33.5
    // and 11 give 34.5, and both start at 34.
    int length, column;
  } cases[] = {{38, 21}, {13, 34}, {11, 34}, {19, 30}, {14, 33}, {26, 27}, {1, 40}};
  for (const auto& c : cases) {
    TextConsole console;
    console.setColour(7, 1, 1);
    console.clearScreen();
    drawCentred(console, 5, std::string(static_cast<std::size_t>(c.length), '#'));
    EXPECT_EQ(firstNonBlank(console, 5), c.column) << c.length << " characters";
    EXPECT_EQ(console.column(), c.column + c.length);
  }
}

TEST(DrawCentred, BlanksTheLeftPartInTheCurrentColours) {
  TextConsole console;
  console.locate(5, 1);
  console.printText(std::string(80, 'x'), Ending::none);
  console.setColour(15, 1);
  drawCentred(console, 5, std::string(38, '\xcd'));
  // Thirty-eight characters start at 40 - 19 = 21, so columns 1 to 20 are blanked, 21 to 58 hold
  // the text and the x's survive from 59 on.
  EXPECT_EQ(rowText(console, 5), std::string(20, ' ') + std::string(38, '\xcd') + std::string(22, 'x'));
  EXPECT_EQ(console.cell(5, 1).attribute, 0x1F);
  EXPECT_EQ(console.cell(5, 59).attribute, 0x07) << "right of the text is left alone";
}

TEST(DrawMessageBox, FramesTheTextOnRows20To22) {
  const struct {
    std::string_view text;
    // The box is four columns wider than its text, a frame and a space on each side: 19 characters
    // make 23 columns, and 40 - 11.5 = 28.5 rounds to 28, so it ends at 50.
    int left, right;
  } cases[] = {{"Reading Flick Files", 28, 50}, {"Sorting Files....Please Wait", 24, 55}};
  for (const auto& c : cases) {
    TextConsole console;
    console.setColour(14, 4);
    console.clearScreen();
    drawMessageBox(console, c.text);
    const int n = static_cast<int>(c.text.size());
    const std::string bar(static_cast<std::size_t>(n + 2), '\xcd');
    const std::string pad(static_cast<std::size_t>(c.left - 1), ' ');
    EXPECT_EQ(rowText(console, 20).substr(0, static_cast<std::size_t>(c.right)), pad + "\xc9" + bar + "\xbb");
    EXPECT_EQ(rowText(console, 21).substr(0, static_cast<std::size_t>(c.right)),
              pad + "\xba " + std::string(c.text) + " \xba");
    EXPECT_EQ(rowText(console, 22).substr(0, static_cast<std::size_t>(c.right)), pad + "\xc8" + bar + "\xbc");
    EXPECT_EQ(console.cell(20, 1).attribute, 0x17) << "the advance blanks in grey on blue";
    EXPECT_EQ(console.cell(20, c.right + 1).attribute, 0x4E) << "right of the box is untouched";
    EXPECT_EQ(console.cell(21, c.left + 1).attribute, 0x17);
    for (int column = c.left + 2; column < c.left + 2 + n; ++column) {
      // 0x9F is 0x1F, bright white on blue, with the blink bit 0x80 added.
      EXPECT_EQ(console.cell(21, column).attribute, 0x9F) << "only the message blinks";
    }
    EXPECT_EQ(console.cell(21, c.right).attribute, 0x17);
    EXPECT_EQ(console.attribute(), 0x17);
    EXPECT_EQ(console.border(), 1);
  }
}

// The second box spans columns 24 to 55 and the first 28 to 50. The order matters: a narrower box
// drawn second would leave the right edge of the first standing.
TEST(DrawMessageBox, SecondBoxCoversTheFirst) {
  TextConsole console;
  console.setColour(7, 1, 1);
  console.clearScreen();
  drawMessageBox(console, "Reading Flick Files");
  TextConsole fresh;
  fresh.setColour(7, 1, 1);
  fresh.clearScreen();
  drawMessageBox(console, "Sorting Files....Please Wait");
  drawMessageBox(fresh, "Sorting Files....Please Wait");
  for (int row = 20; row <= 22; ++row) EXPECT_EQ(rowText(console, row), rowText(fresh, row));
}

TEST(ClosingScreens, NoFilesScreenExactly) {
  FakePicker fake;
  openScratch(fake);
  // Blue beforehand, so that white on black at row 25, column 80 shows the screen did its own
  // clearing.
  fake.console.setColour(7, 1, 1);
  fake.console.clearScreen();
  EXPECT_THROW(showNoFilesScreen(fake.picker), RunEnded);
  const TextConsole& c = fake.console;
  EXPECT_EQ(rowText(c, 1), "M O V I R A K" + std::string(67, ' '));
  EXPECT_EQ(rowText(c, 2), std::string(80, '\xc4'));
  EXPECT_EQ(rowText(c, 3).substr(0, 20), "No Fli Files Found. ");
  EXPECT_EQ(rowText(c, 4), std::string(80, ' '));
  EXPECT_EQ(rowText(c, 5).substr(0, 43), "This program MUST be in the same directory ");
  EXPECT_EQ(rowText(c, 6).substr(0, 40), "  as the PLAY.EXE program, and the FLI  ");
  EXPECT_EQ(rowText(c, 7).substr(0, 18), "  animation files.");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(c.cell(row, 1).attribute, 0x0F) << row;
  for (int row = 5; row <= 7; ++row) EXPECT_EQ(c.cell(row, 3).attribute, 0x07) << row;
  EXPECT_EQ(c.cell(25, 80).attribute, 0x0F) << "cleared in white on black";
  EXPECT_EQ(c.row(), 8);
  EXPECT_EQ(c.column(), 1);
  EXPECT_TRUE(channelClosed(fake));
}

TEST(ClosingScreens, FarewellScreenExactly) {
  FakePicker fake;
  openScratch(fake);
  EXPECT_THROW(showFarewellScreen(fake.picker), RunEnded);
  const TextConsole& c = fake.console;
  EXPECT_EQ(rowText(c, 1).substr(0, 14), "M O V I R A K ");
  EXPECT_EQ(rowText(c, 2), std::string(80, '\xc4'));
  EXPECT_EQ(rowText(c, 3).substr(0, 29), "Thank You For Using MOVIRAK. ");
  EXPECT_EQ(rowText(c, 4), std::string(80, ' '));
  EXPECT_EQ(rowText(c, 5).substr(0, 15), "Veltharion Co. ");
  for (int row = 6; row <= 8; ++row) EXPECT_NE(firstNonBlank(c, row), 0) << "postal line " << row;
  EXPECT_EQ(c.cell(1, 1).attribute, 0x0F);
  EXPECT_EQ(c.cell(2, 80).attribute, 0x0F);
  // Row 3 is grey here, unlike on the no-files screen, where it is bright white; row 4 is blank
  // and left out.
  for (int row : {3, 5, 6, 7, 8}) EXPECT_EQ(c.cell(row, 1).attribute, 0x07) << row;
  EXPECT_EQ(c.row(), 9);
  EXPECT_EQ(c.column(), 1);
  EXPECT_TRUE(channelClosed(fake));
}

}  // namespace
}  // namespace movirak
