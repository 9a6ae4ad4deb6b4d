#include "console/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "console/cp437.h"

namespace movirak {

namespace {

constexpr char escape = '\x1b';
// A sequence longer than this is no key any terminal sends; it is dropped.
constexpr std::size_t longestSequence = 64;
// A control string longer than this is no answer to our questions; dropped.
constexpr std::size_t longestString = 4096;

// What follows Esc to open a control string: DCS, APC, OSC, PM and SOS.
bool opensString(char c) { return c == 'P' || c == '_' || c == ']' || c == '^' || c == 'X'; }

// A CSI that only a terminal's report has: a private marker first, or the
// final byte of the window reports.
bool isReport(std::string_view parameters, char final) {
  return (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '=')) ||
         final == 't';
}

enum class NamedKey { up, down, left, right, home, end, insert, del, pageUp, pageDown,
                      f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12 };

// PC scan codes of each key plain, with Shift, with Ctrl and with Alt.
struct ScanRow {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ScanRow, 22> scanTable = {{
    {72, 72, 141, 152},   // up
    {80, 80, 145, 160},   // down
    {75, 75, 115, 155},   // left
    {77, 77, 116, 157},   // right
    {71, 71, 119, 151},   // home
    {79, 79, 117, 159},   // end
    {82, 82, 146, 162},   // insert
    {83, 83, 147, 163},   // delete
    {73, 73, 132, 153},   // page up
    {81, 81, 118, 161},   // page down
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

struct Modifiers {
  bool shift = false, alt = false, ctrl = false, unknown = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers fromParameter(int parameter) {
  Modifiers m;
  if (parameter < 1 || parameter > 16) {
    m.unknown = true;
    return m;
  }
  const int bits = parameter - 1;
  m.shift = bits & 1;
  m.alt = bits & 2;
  m.ctrl = bits & 4;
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

std::optional<std::uint8_t> altScanOf(unsigned char c) {
  static constexpr std::string_view topRow = "qwertyuiop";     // 16..25
  static constexpr std::string_view homeRow = "asdfghjkl";     // 30..38
  static constexpr std::string_view bottomRow = "zxcvbnm";     // 44..50
  const char lower = asciiLower(static_cast<char>(c));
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
    case escape: return 1;
    default: return std::nullopt;
  }
}

// Parameters of a CSI sequence: numbers separated by ';', empty ones absent.
std::optional<std::vector<std::optional<int>>> numericParameters(std::string_view text) {
  std::vector<std::optional<int>> result;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty()) {
      result.emplace_back();
    } else {
      int value = 0;
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
      result.emplace_back(value);
    }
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
std::optional<KeyString> kittyKey(int code, int modifierParameter, bool alt) {
  constexpr int locks = 64 | 128;
  if (modifierParameter < 1 || modifierParameter > 256) return std::nullopt;
  Modifiers m = fromParameter(((modifierParameter - 1) & ~locks) + 1);
  if (m.unknown) return std::nullopt;
  m.alt = m.alt || alt;
  if (code <= 0 || code >= 0x80) return std::nullopt;
  const auto c = static_cast<unsigned char>(code);
  if (m.alt) {
    if (auto scan = altScanOf(c)) return extendedKey(*scan);
    return std::nullopt;
  }
  if (m.ctrl) {
    const char lower = asciiLower(static_cast<char>(c));
    if (lower >= 'a' && lower <= 'z') return ordinaryKey(static_cast<std::uint8_t>(lower - 'a' + 1));
    if (c == ' ' || c == '@') return extendedKey(3);
    return std::nullopt;
  }
  if (c == '\t' && m.shift) return extendedKey(15);
  if (c == 0x7f) return ordinaryKey('\b');
  return ordinaryKey(c);
}

std::optional<KeyString> decodeCsi(std::string_view parameters, char final, bool alt) {
  const auto numbers = numericParameters(parameters);
  // Every key form has a number and a modifier at most; more is not a key.
  if (!numbers || numbers->size() > 2) return std::nullopt;
  const auto at = [&](std::size_t i, int fallback) {
    return i < numbers->size() && (*numbers)[i] ? *(*numbers)[i] : fallback;
  };
  if (final == 'u') return kittyKey(at(0, 0), at(1, 1), alt);
  Modifiers m = fromParameter(at(1, 1));
  m.alt = m.alt || alt;
  if (auto key = letterKey(final)) return namedKey(*key, m);
  if (final == 'Z') return extendedKey(15);  // Shift-Tab
  if (auto key = rxvtArrow(final)) {
    m.shift = true;
    return namedKey(*key, m);
  }
  std::optional<NamedKey> key = tildeKey(at(0, 0));
  if (!key) return std::nullopt;
  switch (final) {
    case '~': break;
    case '$': m.shift = true; break;
    case '^': m.ctrl = true; break;
    case '@': m.ctrl = m.shift = true; break;
    default: return std::nullopt;
  }
  return namedKey(*key, m);
}

std::optional<KeyString> decodeSs3(std::string_view parameters, char final, bool alt) {
  const auto numbers = numericParameters(parameters);
  if (!numbers || numbers->size() > 1) return std::nullopt;
  Modifiers m = fromParameter(!numbers->empty() && numbers->front() ? *numbers->front() : 1);
  m.alt = m.alt || alt;
  if (auto key = letterKey(final)) return namedKey(*key, m);
  if (auto key = rxvtArrow(final)) {
    m.ctrl = true;
    return namedKey(*key, m);
  }
  // The keypad in application mode.
  if (final == 'M') return ordinaryKey('\r');
  static constexpr std::string_view keypad = "jklmnopqrstuvwxy";
  static constexpr std::string_view keypadText = "*+,-./0123456789";
  if (auto p = keypad.find(final); p != std::string_view::npos) {
    return ordinaryKey(static_cast<std::uint8_t>(keypadText[p]));
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  while (!held_.empty() && parseHeld() == Parse::done) {
  }
}

void KeyDecoder::expire() {
  if (held_.empty()) return;
  if (held_[0] == escape) {
    if (held_.size() == 1 || held_[1] == escape) {
      // A lone Esc, or Esc pressed twice: each is a key of its own.
      for (std::size_t i = 0; i < held_.size(); ++i) emit(ordinaryKey(27));
    } else if (held_.size() == 2) {
      // Esc and one byte that might have opened a sequence: Alt with that key.
      if (auto scan = altScanOf(static_cast<unsigned char>(held_[1]))) emit(extendedKey(*scan));
    }
  }
  held_.clear();
}

TerminalReply KeyDecoder::takeReply() {
  TerminalReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

KeyString KeyDecoder::takeKey() {
  KeyString key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::emit(const KeyString& key) { keys_.push_back(key); }

KeyDecoder::Parse KeyDecoder::parseHeld() {
  const auto first = static_cast<unsigned char>(held_[0]);
  if (first == 0x1b) return parseEscape(0, false);
  if (first >= 0x80) return parseUtf8();
  if (first == 0x7f) {
    emit(ordinaryKey('\b'));
  } else if (first == 0) {
    emit(extendedKey(3));  // Ctrl-@, as the PC reports it
  } else {
    emit(ordinaryKey(first));
  }
  consume(1);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseEscape(std::size_t at, bool alt) {
  if (at + 1 >= held_.size()) return Parse::incomplete;
  const char next = held_[at + 1];
  if (next == '[') return parseCsi(at + 2, alt);
  if (next == 'O') return parseSs3(at + 2, alt);
  if (opensString(next) && !alt) return parseString(at + 2, next);
  if (next == escape && !alt) {
    // rxvt and others send Alt with a key as Esc before the key's own sequence.
    if (at + 2 >= held_.size()) return Parse::incomplete;
    const char third = held_[at + 2];
    if (third == '[' || third == 'O') return parseEscape(at + 1, true);
    // Otherwise Esc pressed twice: this one is a key, the next starts afresh.
    emit(ordinaryKey(27));
    consume(at + 1);
    return Parse::done;
  }
  if (auto scan = altScanOf(static_cast<unsigned char>(next))) emit(extendedKey(*scan));
  consume(at + 2);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseCsi(std::size_t at, bool alt) {
  if (at >= held_.size()) return Parse::incomplete;
  if (held_[at] == '[') {
    // The Linux console's F1-F5: CSI [ A .. CSI [ E.
    if (at + 1 >= held_.size()) return Parse::incomplete;
    const char letter = held_[at + 1];
    if (letter >= 'A' && letter <= 'E') {
      Modifiers m;
      m.alt = alt;
      emit(*namedKey(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (letter - 'A')), m));
    }
    consume(at + 2);
    return Parse::done;
  }
  const Sequence sequence = scanSequence(at, true);
  if (sequence.state == Sequence::incomplete) return Parse::incomplete;
  const std::string_view parameters = std::string_view(held_).substr(at, sequence.end - at);
  if (sequence.state == Sequence::complete && isReport(parameters, held_[sequence.end])) {
    replies_.push_back({'[', std::string(held_.substr(at, sequence.end + 1 - at))});
  } else if (sequence.state == Sequence::complete && !sequence.intermediates) {
    if (auto key = decodeCsi(parameters, held_[sequence.end], alt)) emit(*key);
  }
  // A broken-off sequence is dropped up to the byte that broke it, which is read as a key.
  consume(sequence.state == Sequence::complete ? sequence.end + 1 : sequence.end);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseSs3(std::size_t at, bool alt) {
  const Sequence sequence = scanSequence(at, false);
  if (sequence.state == Sequence::incomplete) return Parse::incomplete;
  if (sequence.state == Sequence::complete) {
    const std::string_view parameters = std::string_view(held_).substr(at, sequence.end - at);
    if (auto key = decodeSs3(parameters, held_[sequence.end], alt)) emit(*key);
  }
  consume(sequence.state == Sequence::complete ? sequence.end + 1 : sequence.end);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseString(std::size_t at, char kind) {
  for (std::size_t i = at; i < held_.size(); ++i) {
    const char c = held_[i];
    // ST (Esc \) ends every string; BEL ends an OSC too, as xterm lets it.
    if (c == '\x07' || (c == escape && i + 1 < held_.size() && held_[i + 1] == '\\')) {
      replies_.push_back({kind, held_.substr(at, i - at)});
      consume(c == escape ? i + 2 : i + 1);
      return Parse::done;
    }
    if (c == escape && i + 1 == held_.size()) return Parse::incomplete;
    // Another Esc breaks the string off, as does one that never ends: it
    // is dropped, and what broke it is read afresh.
    if (c == escape || i - at > longestString) {
      consume(i);
      return Parse::done;
    }
  }
  return Parse::incomplete;
}

KeyDecoder::Sequence KeyDecoder::scanSequence(std::size_t at, bool csi) const {
  bool intermediates = false;
  const bool marked = csi && at < held_.size() && (held_[at] == '?' || held_[at] == '>' || held_[at] == '=');
  for (std::size_t i = at; i < held_.size(); ++i) {
    if (i - at > longestSequence) return {Sequence::broken, i, false};
    const auto c = static_cast<unsigned char>(held_[i]);
    const bool parameter = csi ? (c >= 0x30 && c <= 0x3f) : (c >= '0' && c <= '9');
    if (parameter && !intermediates) continue;
    // rxvt's Shift keys end in "$"; in a report it is an intermediate byte.
    if (csi && c == '$' && !intermediates && i > at && !marked) return {Sequence::complete, i, false};
    if (csi && c >= 0x20 && c <= 0x2f) {
      intermediates = true;
      continue;
    }
    if (c >= 0x40 && c <= 0x7e) return {Sequence::complete, i, intermediates};
    return {Sequence::broken, i, false};
  }
  return {Sequence::incomplete, held_.size(), intermediates};
}

KeyDecoder::Parse KeyDecoder::parseUtf8() {
  const auto lead = static_cast<unsigned char>(held_[0]);
  const std::size_t length = lead >= 0xf0 && lead < 0xf8 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead >= 0xf8) {
    consume(1);
    return Parse::done;
  }
  char32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= held_.size()) return Parse::incomplete;
    const auto c = static_cast<unsigned char>(held_[i]);
    if ((c & 0xc0) != 0x80) {
      consume(i);
      return Parse::done;
    }
    code = (code << 6) | (c & 0x3f);
  }
  if (auto byte = cp437FromUnicode(code); byte && *byte >= 0x80) emit(ordinaryKey(*byte));
  consume(length);
  return Parse::done;
}

}  // namespace movirak
