#pragma once

#include <string_view>

#include "picker/picker.h"

namespace movirak {

inline constexpr std::string_view titleText = "M O V I R A K";
inline constexpr std::string_view versionText = "Version 1.0";
inline constexpr std::string_view noticeText = "Freeware - share it freely";
inline constexpr std::string_view makerText = "V e l t h a r i o n";
// The rule under the title, in code page 437.
inline constexpr char singleBar = '\xc4';

// Round to nearest, ties to even, as the screen arithmetic does.
int roundHalfEven(float value);

// Prints text centred on row in the current colours, blanking the row's left part.
void drawCentred(TextConsole& console, int row, std::string_view text);
// A framed status message on rows 20-22, its text blinking; leaves 7 on 1 behind.
void drawMessageBox(TextConsole& console, std::string_view text);
// The start-up banner on rows 5-11.
void drawBanner(TextConsole& console, const ProgramState& state);

// Each draws its screen and ends the run by throwing RunEnded.
[[noreturn]] void showNoFilesScreen(Picker& picker);
[[noreturn]] void showFarewellScreen(Picker& picker);

}  // namespace movirak
