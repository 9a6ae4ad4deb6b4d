/*
 * Maps terminal key sequences, already cut into parameters and a final byte, to PC key strings.
 * The CSI, SS3 and Linux console decoders each work out a NamedKey and a set of Modifiers, and
 * namedKey looks that pair up in scanTable. CSI sequences ending in 'u' branch off to kittyKey,
 * which also handles character keys and asks altScanOf for their Alt codes. An empty optional from
 * a decoder means the sequence is no key known here. No state is kept between calls, so they may
 * come in any order.
 */
#include "console/key_sequences.h"

#include <array>
#include <charconv>
#include <vector>

#include "base/ascii.h"

namespace movirak {

namespace {

// The values index scanTable, so the order here and the order of its rows must change together. F1
// to F5 must also stay consecutive, since linuxConsoleKey counts up from f1.
enum class NamedKey { up, down, left, right, home, end, insert, del, pageUp, pageDown,
                      f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12 };

// PC scan codes of each key plain, with Shift, with Ctrl and with Alt.
struct ScanRow {
  // One column is picked per key press; there are none for combinations, so Ctrl with Alt has to
  // settle for one of the two.
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::uint8_t code(Scan scan) { return static_cast<std::uint8_t>(scan); }
// One row per NamedKey, in that enum's order. Del with Ctrl, for example, is row 7, third column:
// 147. The cursor block has the same code with Shift as without.
constexpr std::array<ScanRow, 22> scanTable = {{
    {code(Scan::up), code(Scan::up), 141, 152},
    {code(Scan::down), code(Scan::down), 145, 160},
    {code(Scan::left), code(Scan::left), 115, 155},
    {code(Scan::right), code(Scan::right), 116, 157},
    {code(Scan::home), code(Scan::home), 119, 151},
    {code(Scan::end), code(Scan::end), 117, 159},
    {code(Scan::insert), code(Scan::insert), 146, 162},
    {code(Scan::del), code(Scan::del), 147, 163},
    {code(Scan::pageUp), code(Scan::pageUp), 132, 153},
    {code(Scan::pageDown), code(Scan::pageDown), 118, 161},
    // F1 to F10
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

// Set unknown when the modifiers cannot be expressed; namedKey and kittyKey then give no key at
// all, rather than the key without its modifiers.
struct Modifiers {
  bool shift = false, alt = false, ctrl = false, unknown = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers fromParameter(int parameter) {
  Modifiers m;
  // Four bits plus one give 1 to 16; a parameter outside that is not read bit by bit.
  if (parameter < 1 || parameter > 16) {
    m.unknown = true;
    return m;
  }
  const int bits = parameter - 1;
  m.shift = bits & 1;
  m.alt = bits & 2;
  m.ctrl = bits & 4;
  // Meta alone has no column in scanTable, so 9 (bits 8) is unknown. Beside another modifier it is
  // dropped: 13 (bits 12) counts as plain Ctrl.
  if ((bits & 8) && !m.alt && !m.ctrl && !m.shift) m.unknown = true;
  return m;
}

std::optional<KeyString> namedKey(NamedKey key, Modifiers m) {
  if (m.unknown) return std::nullopt;
  const ScanRow& row = scanTable[static_cast<std::size_t>(key)];
  // The BIOS looks at Alt first, then Ctrl, then Shift.
  const std::uint8_t scan = m.alt ? row.alt : m.ctrl ? row.ctrl : m.shift ? row.shift : row.plain;
  return extendedKey(scan);
}

// Parameters of a CSI sequence: numbers separated by ';', empty ones absent.
std::optional<std::vector<std::optional<int>>> numericParameters(std::string_view text) {
  // Never comes back empty: text without any parameters yields one absent entry. ";5" gives an
  // absent entry and 5, so positions keep their meaning.
  std::vector<std::optional<int>> result;
  std::size_t start = 0;
  while (true) {
    // find gives npos when no ';' is left, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty()) {
      result.emplace_back();
    } else {
      int value = 0;
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
      // A number too large for int, or one followed by anything but ';', refuses the whole list,
      // not just that entry.
      if (ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
      result.emplace_back(value);
    }
    // After a trailing ';' the loop runs once more on an empty part, so "1;" gives 1 and an absent
    // entry.
    if (end == text.size()) break;
    start = end + 1;
  }
  return result;
}

std::optional<NamedKey> letterKey(char final) {
  switch (final) {
    case 'A': return NamedKey::up;
    case 'B': return NamedKey::down;
    case 'C': return NamedKey::right;
    case 'D': return NamedKey::left;
    case 'H': return NamedKey::home;
    case 'F': return NamedKey::end;
    case 'P': return NamedKey::f1;
    case 'Q': return NamedKey::f2;
    case 'R': return NamedKey::f3;
    case 'S': return NamedKey::f4;
    default: return std::nullopt;
  }
}

// Home and End have two numbers each, as terminals differ; 16 and 22 are gaps in the function
// keys' numbering, not keys.
std::optional<NamedKey> tildeKey(int number) {
  switch (number) {
    case 1: case 7: return NamedKey::home;
    case 4: case 8: return NamedKey::end;
    case 2: return NamedKey::insert;
    case 3: return NamedKey::del;
    case 5: return NamedKey::pageUp;
    case 6: return NamedKey::pageDown;
    case 11: return NamedKey::f1;
    case 12: return NamedKey::f2;
    case 13: return NamedKey::f3;
    case 14: return NamedKey::f4;
    case 15: return NamedKey::f5;
    case 17: return NamedKey::f6;
    case 18: return NamedKey::f7;
    case 19: return NamedKey::f8;
    case 20: return NamedKey::f9;
    case 21: return NamedKey::f10;
    case 23: return NamedKey::f11;
    case 24: return NamedKey::f12;
    default: return std::nullopt;
  }
}

// rxvt's lower-case finals: Shift with CSI, Ctrl with SS3.
std::optional<NamedKey> rxvtArrow(char final) {
  switch (final) {
    case 'a': return NamedKey::up;
    case 'b': return NamedKey::down;
    case 'c': return NamedKey::right;
    case 'd': return NamedKey::left;
    default: return std::nullopt;
  }
}

// The kitty keyboard protocol's report of a key: its Unicode code and
// modifiers (Caps Lock and Num Lock ignored), for the keys the legacy forms
// left ambiguous.
// The keypad's keys in the kitty protocol's private range, as the PC keys
// they stand for, as xterm sends them.
std::optional<NamedKey> kittyKeypadKey(int code) {
  switch (code) {
    case 57417: return NamedKey::left;
    case 57418: return NamedKey::right;
    case 57419: return NamedKey::up;
    case 57420: return NamedKey::down;
    case 57421: return NamedKey::pageUp;
    case 57422: return NamedKey::pageDown;
    case 57423: return NamedKey::home;
    case 57424: return NamedKey::end;
    case 57425: return NamedKey::insert;
    case 57426: return NamedKey::del;
    default: return std::nullopt;
  }
}

// The keypad's Enter, digits and signs as the characters they type.
int kittyKeypadCharacter(int code) {
  constexpr int firstDigit = 57399;
  // Digits are consecutive: 57404 is 5 past the first, so it gives '5'.
  if (code >= firstDigit && code <= firstDigit + 9) return '0' + (code - firstDigit);
  switch (code) {
    case 57409: return '.';
    case 57410: return '/';
    case 57411: return '*';
    case 57412: return '-';
    case 57413: return '+';
    case 57414: return '\r';
    case 57415: return '=';
    // Any other code passes through unchanged, so kittyKey can call this for every key.
    default: return code;
  }
}

std::optional<KeyString> kittyKey(int code, int modifierParameter, bool alt) {
  constexpr int locks = 64 | 128;  // Caps Lock and Num Lock
  // The modifiers are eight bits plus one here, hence up to 256.
  if (modifierParameter < 1 || modifierParameter > 256) return std::nullopt;
  // The parameter is one more than its bits, so 1 comes off before masking and goes back on after.
  // Ctrl with Caps Lock is 69: 68 loses 64, leaving 4, and 5 reads as Ctrl. If bit 16 or 32 is
  // set, the result exceeds 16 and comes back unknown.
  Modifiers m = fromParameter(((modifierParameter - 1) & ~locks) + 1);
  if (m.unknown) return std::nullopt;
  m.alt = m.alt || alt;
  // Must come before the ASCII check below, which would refuse these codes.
  if (auto key = kittyKeypadKey(code)) return namedKey(*key, m);
  code = kittyKeypadCharacter(code);
  // Refuses 0, which stands for a missing code, and anything beyond ASCII.
  if (code <= 0 || code >= 0x80) return std::nullopt;
  const auto c = static_cast<unsigned char>(code);
  // Alt is looked at before Ctrl, as in namedKey. A character without an Alt code gives no key
  // instead of the bare character.
  if (m.alt) {
    if (auto scan = altScanOf(c)) return extendedKey(*scan);
    return std::nullopt;
  }
  if (m.ctrl) {
    const char lower = asciiLower(static_cast<char>(c));
    // Ctrl with a letter is its place in the alphabet: 'c' gives 3.
    if (lower >= 'a' && lower <= 'z') return ordinaryKey(static_cast<std::uint8_t>(lower - 'a' + 1));
    if (c == ' ' || c == '@') return extendedKey(Scan::ctrlSpace);
    return std::nullopt;
  }
  if (c == '\t' && m.shift) return extendedKey(Scan::shiftTab);
  // Backspace arrives as DEL but is handed on as code 8.
  if (c == 0x7f) return ordinaryKey('\b');
  return ordinaryKey(c);
}

}  // namespace

std::optional<std::uint8_t> altScanOf(unsigned char c) {
  static constexpr std::string_view topRow = "qwertyuiop";     // 16..25
  static constexpr std::string_view homeRow = "asdfghjkl";     // 30..38
  static constexpr std::string_view bottomRow = "zxcvbnm";     // 44..50
  const char lower = asciiLower(static_cast<char>(c));
  // The scan code is the row's first code plus the position: 'e' is at 2 in the top row, so 18.
  // Letter case makes no difference.
  if (auto p = topRow.find(lower); p != std::string_view::npos) return 16 + p;
  if (auto p = homeRow.find(lower); p != std::string_view::npos) return 30 + p;
  if (auto p = bottomRow.find(lower); p != std::string_view::npos) return 44 + p;
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  switch (c) {
    case '0': return 129;
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case '\x7f':
    case '\b': return 14;
    case '\t': return 165;
    case '\r': return 28;
    case '\x1b': return 1;
    default: return std::nullopt;
  }
}

std::optional<KeyString> decodeCsi(std::string_view parameters, char final, bool alt) {
  const auto numbers = numericParameters(parameters);
  // Every key form has a number and a modifier at most; more is not a key.
  if (!numbers || numbers->size() > 2) return std::nullopt;
  // A parameter that is left out and one that is empty both take the fallback.
  const auto at = [&](std::size_t i, int fallback) {
    return i < numbers->size() && (*numbers)[i] ? *(*numbers)[i] : fallback;
  };
  // Has to branch off before fromParameter, which would call any modifier value with a lock bit in
  // it unknown.
  if (final == 'u') return kittyKey(at(0, 0), at(1, 1), alt);
  Modifiers m = fromParameter(at(1, 1));
  m.alt = m.alt || alt;
  // For letter finals the second number holds the modifiers and the first is ignored: "1;5" with
  // 'A' is Ctrl-Up, 141.
  if (auto key = letterKey(final)) return namedKey(*key, m);
  if (final == 'Z') return extendedKey(Scan::shiftTab);
  if (auto key = rxvtArrow(final)) {
    m.shift = true;
    return namedKey(*key, m);
  }
  std::optional<NamedKey> key = tildeKey(at(0, 0));
  if (!key) return std::nullopt;
  // With rxvt the final byte itself carries the modifier, added to any from the parameter: "3"
  // with '^' is Ctrl-Del, 147.
  switch (final) {
    case '~': break;
    case '$': m.shift = true; break;
    case '^': m.ctrl = true; break;
    case '@': m.ctrl = m.shift = true; break;
    default: return std::nullopt;
  }
  return namedKey(*key, m);
}

std::optional<KeyString> linuxConsoleKey(char letter, bool alt) {
  if (letter < 'A' || letter > 'E') return std::nullopt;
  Modifiers m;
  m.alt = alt;
  // The letter's distance from 'A' is added to f1: 'C' gives f3.
  return namedKey(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (letter - 'A')), m);
}

std::optional<KeyString> decodeSs3(std::string_view parameters, char final, bool alt) {
  const auto numbers = numericParameters(parameters);
  if (!numbers || numbers->size() > 1) return std::nullopt;
  // The only number allowed here is the modifier itself, not a second one as in CSI: "5" with 'P'
  // is Ctrl-F1, 94.
  Modifiers m = fromParameter(!numbers->empty() && numbers->front() ? *numbers->front() : 1);
  m.alt = m.alt || alt;
  if (auto key = letterKey(final)) return namedKey(*key, m);
  if (auto key = rxvtArrow(final)) {
    m.ctrl = true;
    return namedKey(*key, m);
  }
  // The keypad in application mode.
  if (final == 'M') return ordinaryKey('\r');
  // Paired by position with keypadText, so both must keep the same length and order: 'p' is at 6,
  // where '0' stands.
  static constexpr std::string_view keypad = "jklmnopqrstuvwxy";
  static constexpr std::string_view keypadText = "*+,-./0123456789";
  if (auto p = keypad.find(final); p != std::string_view::npos) {
    return ordinaryKey(static_cast<std::uint8_t>(keypadText[p]));
  }
  return std::nullopt;
}

}  // namespace movirak
