#pragma once

#include <array>
#include <string>

#include "console/key_string.h"

namespace movirak {

struct ColourPair {
  int foreground;
  int background;
};

// The KeyString of each key the menu reacts to.
struct KeyTable {
  KeyString enter, escape, up, down, left, right, home, end;
};

// Base names in slots 1..count; slot 0 stays empty.
inline constexpr int fileListSlots = 999;
using FileList = std::array<std::string, fileListSlots + 1>;

// Screen row and column of list positions 1..100; every other position has
// row 0 and column 0, which are off the screen.
inline constexpr int gridPlaces = 100;
struct GridLayout {
  std::array<int, fileListSlots + 1> row{};
  std::array<int, fileListSlots + 1> column{};
};

// Everything the program knows during one run.
struct ProgramState {
  ColourPair highlight{15, 4};
  ColourPair normal{7, 1};
  std::string title;
  std::string version;
  std::string notice;
  std::string maker;
  KeyTable keys;
  FileList fileList;
  int count = 0;
  GridLayout grid;
  int selection = 0;
  KeyString lastKey;
};

}  // namespace movirak
