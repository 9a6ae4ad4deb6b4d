/*
 * Turns a byte stream into a screen that can be queried cell by cell. The bytes go through
 * libvterm's parser into its screen model, and the readers fetch a fresh cell from there and
 * convert it to one-based positions and VGA colour numbers. Cursor visibility and the alternate
 * screen come back through a property callback while bytes are fed; autowrap is picked out of the
 * bytes themselves.
 */
#include "support/emulated_terminal.h"

#include <vterm.h>

#include <array>

#include "console/cp437.h"
#include "console/vga_palette.h"

namespace movirak::testing {

namespace {

// VGA colour of each ANSI colour number (ANSI orders red first).
constexpr std::array<int, 8> vgaOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives -1 for a default colour, the palette position for a VGA colour, and 100 or more for a
// colour that is neither.
int vgaOf(const VTermColor& colour, bool foreground) {
  // A default colour also carries a concrete value, so this test has to come before the others.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    // ANSI 9, bright red, gives 8 + vgaOfAnsi[1] = 12; plain 3 gives 6.
    if (index < 16) return (index >= 8 ? 8 : 0) + vgaOfAnsi[static_cast<std::size_t>(index % 8)];
    return 100 + index;  // outside the 16 colours: never equal to a VGA colour
  }
  for (std::size_t i = 0; i < vgaPalette.size(); ++i) {
    if (vgaPalette[i].r == colour.rgb.red && vgaPalette[i].g == colour.rgb.green && vgaPalette[i].b == colour.rgb.blue) {
      return static_cast<int>(i);
    }
  }
  return 999;
}

VTermScreenCell screenCell(VTermScreen* screen, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

int settermprop(VTermProp prop, VTermValue* value, void* user) {
  return EmulatedTerminal::handleTermProp(static_cast<int>(prop), value, user);
}

}  // namespace

struct EmulatedTerminal::Colours {
  int foreground, background;
  bool blink;
};

int EmulatedTerminal::handleTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<EmulatedTerminal*>(user);
  auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = v->boolean;
  return 1;
}

EmulatedTerminal::EmulatedTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table, so it has to outlive the constructor. Every terminal
  // shares it; the user pointer tells them apart.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = settermprop;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without the second buffer libvterm refuses the switch, and altScreen_ would stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to vt_ and goes with it.
EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  // libvterm keeps DECAWM to itself; track it from the bytes.
  for (std::size_t at = bytes.find("\x1b[?7"); at != std::string_view::npos; at = bytes.find("\x1b[?7", at + 1)) {
    // The byte after the four matched ones decides: ESC[?7l turns wrapping off, while ESC[?75l has
    // a 5 there and is passed over.
    if (at + 4 < bytes.size()) {
      if (bytes[at + 4] == 'l') autowrap_ = false;
      if (bytes[at + 4] == 'h') autowrap_ = true;
    }
  }
}

void EmulatedTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

std::string EmulatedTerminal::glyph(int row, int column) const {
  const VTermScreenCell cell = screenCell(screen_, row, column);
  // An unwritten cell counts as a space, which keeps later columns in place in rowText.
  if (cell.chars[0] == 0) return " ";
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) out += encodeUtf8(cell.chars[i]);
  return out;
}

std::string EmulatedTerminal::rowText(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) out += glyph(row, column);
  return out;
}

EmulatedTerminal::Colours EmulatedTerminal::colours(int row, int column) const {
  const VTermScreenCell cell = screenCell(screen_, row, column);
  return {vgaOf(cell.fg, true), vgaOf(cell.bg, false), cell.attrs.blink != 0};
}

int EmulatedTerminal::foreground(int row, int column) const { return colours(row, column).foreground; }

long EmulatedTerminal::exactColour(int row, int column, bool foreground) const {
  const VTermScreenCell cell = screenCell(screen_, row, column);
  const VTermColor& colour = foreground ? cell.fg : cell.bg;
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  // Palette entry 196 gives 0x10000C4. Packed RGB ends at 0xFFFFFF, so the two ranges never meet.
  if (VTERM_COLOR_IS_INDEXED(&colour)) return 0x1000000L + colour.indexed.idx;
  return (long{colour.rgb.red} << 16) | (long{colour.rgb.green} << 8) | colour.rgb.blue;
}
int EmulatedTerminal::background(int row, int column) const { return colours(row, column).background; }
bool EmulatedTerminal::blink(int row, int column) const { return colours(row, column).blink; }
bool EmulatedTerminal::reverse(int row, int column) const { return screenCell(screen_, row, column).attrs.reverse != 0; }

Cell EmulatedTerminal::cell(int row, int column) const {
  const VTermScreenCell screenCellValue = screenCell(screen_, row, column);
  const char32_t c = screenCellValue.chars[0] == 0 ? U' ' : screenCellValue.chars[0];
  std::uint8_t character = '?';
  if (c == U' ') {
    character = ' ';
  } else if (auto code = cp437FromUnicode(c)) {
    character = *code;
  }
  const Colours k = colours(row, column);
  // Blink is bit 7, background bits 4 to 6, foreground bits 0 to 3: white 15 on blue 1 gives 0x1F.
  // A default colour, -1, masks to all ones and can't be told from a real colour here.
  const int attribute = (k.blink ? 0x80 : 0) | ((k.background & 7) << 4) | (k.foreground & 15);
  return Cell{character, static_cast<std::uint8_t>(attribute)};
}

int EmulatedTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace movirak::testing
