#pragma once

#include <string>
#include <string_view>

#include "console/text_console.h"

struct VTerm;
struct VTermScreen;

namespace movirak::testing {

// A real terminal emulator (libvterm) to feed bytes into and read back.
class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns are 1-based, as on the PC screen.
  std::string glyph(int row, int column) const;
  // The row's glyphs as UTF-8, trailing blanks kept.
  std::string rowText(int row) const;
  // A cell read back into the PC's terms: its CP437 byte and attribute.
  // Colours that are the terminal's defaults read as -1 in foreground() and background().
  Cell cell(int row, int column) const;
  int foreground(int row, int column) const;
  int background(int row, int column) const;
  // The exact colour, for telling any two apart: -1 the default, an index
  // plus 0x1000000 for a palette colour, else packed RGB.
  long exactColour(int row, int column, bool foreground) const;
  bool blink(int row, int column) const;
  bool reverse(int row, int column) const;

  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const;
  int cursorColumn() const;
  bool autowrap() const { return autowrap_; }
  bool altScreen() const { return altScreen_; }

  static int handleTermProp(int prop, void* value, void* user);

 private:
  struct Colours;
  Colours colours(int row, int column) const;

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  bool autowrap_ = true;
  bool altScreen_ = false;
};

}  // namespace movirak::testing
