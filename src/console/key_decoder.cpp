#include "console/key_decoder.h"

#include "console/cp437.h"
#include "console/key_sequences.h"

namespace movirak {

namespace {

constexpr char escape = '\x1b';
// An SS3 sequence longer than this is no key any terminal sends; it is dropped.
constexpr std::size_t longestSequence = 64;
// A control string or CSI longer than this is no answer to our questions;
// dropped. An answer may be long: a DA1 with every attribute a terminal has.
constexpr std::size_t longestString = 4096;

// CAN and SUB cancel a sequence or string wherever they come (ECMA-48): it
// is dropped with them, and what follows is read afresh.
bool cancels(unsigned char c) { return c == 0x18 || c == 0x1a; }

// What follows Esc to open a control string: DCS, APC, OSC, PM and SOS.
bool opensString(char c) { return c == 'P' || c == '_' || c == ']' || c == '^' || c == 'X'; }

// A CSI that only a terminal's report has: a private marker first, or the
// final byte of the window reports.
bool isReport(std::string_view parameters, char final) {
  return (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '=')) ||
         final == 't';
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  while (!held_.empty() && (skippingString_ ? skipString() : parseHeld()) == Parse::done) {
  }
}

KeyDecoder::Parse KeyDecoder::skipString() {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const char c = held_[i];
    if (c == '\x07' || cancels(static_cast<unsigned char>(c)) ||
        (c == escape && i + 1 < held_.size() && held_[i + 1] == '\\')) {
      skippingString_ = false;
      consume(c == escape ? i + 2 : i + 1);
      return Parse::done;
    }
    // An Esc that opens no terminator breaks the string off, as below.
    if (c == escape && i + 1 < held_.size()) {
      skippingString_ = false;
      consume(i);
      return Parse::done;
    }
  }
  // Nothing of it is kept but an Esc that may start its terminator.
  consume(!held_.empty() && held_.back() == escape ? held_.size() - 1 : held_.size());
  return Parse::incomplete;
}

void KeyDecoder::expire() {
  // A string whose end never came ends with the pause after it: what is
  // typed next is a key again.
  skippingString_ = false;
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
  // The 8-bit forms of CSI, SS3 and the string introducers, which no UTF-8
  // character begins with: a terminal that answers in 8 bits sends them.
  switch (first) {
    case 0x9b:
      return parseCsi(1, false);
    case 0x8f:
      return parseSs3(1, false);
    case 0x90:
      return parseString(1, 'P', true);
    case 0x9d:
      return parseString(1, ']', true);
    case 0x9f:
      return parseString(1, '_', true);
    case 0x9e:
      return parseString(1, '^', true);
    case 0x98:
      return parseString(1, 'X', true);
    default:
      break;
  }
  if (first >= 0x80) return parseUtf8();
  if (first == 0x7f) {
    emit(ordinaryKey('\b'));
  } else if (first == '\n') {
    // The keypad's Enter as tmux and Alacritty send it; a PC keyboard gives
    // line feed only for Ctrl-Enter.
    emit(ordinaryKey('\r'));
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
    if (auto key = linuxConsoleKey(held_[at + 1], alt)) emit(*key);
    consume(at + 2);
    return Parse::done;
  }
  const Sequence sequence = scanSequence(at, true);
  if (sequence.state == Sequence::incomplete) return Parse::incomplete;
  const std::string_view parameters = std::string_view(held_).substr(at, sequence.end - at);
  if (sequence.state == Sequence::complete && isReport(parameters, held_[sequence.end])) {
    // No terminal sends Alt with a report: an Esc before it was typed.
    if (alt) emit(ordinaryKey(27));
    replies_.push_back({'[', std::string(held_.substr(at, sequence.end + 1 - at))});
  } else if (sequence.state == Sequence::complete && !sequence.intermediates) {
    if (auto key = decodeCsi(parameters, held_[sequence.end], alt)) emit(*key);
  }
  // A broken-off sequence is dropped up to the byte that broke it, which is
  // read as a key; a cancelled one with its CAN or SUB.
  consume(sequence.state == Sequence::broken ? sequence.end : sequence.end + 1);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseSs3(std::size_t at, bool alt) {
  const Sequence sequence = scanSequence(at, false);
  if (sequence.state == Sequence::incomplete) return Parse::incomplete;
  if (sequence.state == Sequence::complete) {
    const std::string_view parameters = std::string_view(held_).substr(at, sequence.end - at);
    if (auto key = decodeSs3(parameters, held_[sequence.end], alt)) emit(*key);
  }
  consume(sequence.state == Sequence::broken ? sequence.end : sequence.end + 1);
  return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parseString(std::size_t at, char kind, bool eightBit) {
  for (std::size_t i = at; i < held_.size(); ++i) {
    const char c = held_[i];
    // ST (Esc \, or its 8-bit form in a string opened in 8 bits) ends every
    // string; BEL ends an OSC too, as xterm lets it.
    const bool eightBitEnd = eightBit && static_cast<unsigned char>(c) == 0x9c;
    if (c == '\x07' || eightBitEnd || (c == escape && i + 1 < held_.size() && held_[i + 1] == '\\')) {
      replies_.push_back({kind, held_.substr(at, i - at)});
      consume(c == escape ? i + 2 : i + 1);
      return Parse::done;
    }
    if (cancels(static_cast<unsigned char>(c))) {
      consume(i + 1);
      return Parse::done;
    }
    if (c == escape && i + 1 == held_.size()) return Parse::incomplete;
    // Another Esc breaks the string off: it is dropped, and what broke it
    // is read afresh.
    if (c == escape) {
      consume(i);
      return Parse::done;
    }
    // Longer than any answer to our questions: dropped to its end, however far.
    if (i - at > longestString) {
      consume(i);
      skippingString_ = true;
      return Parse::done;
    }
  }
  return Parse::incomplete;
}

KeyDecoder::Sequence KeyDecoder::scanSequence(std::size_t at, bool csi) const {
  bool intermediates = false;
  const bool marked = csi && at < held_.size() && (held_[at] == '?' || held_[at] == '>' || held_[at] == '=');
  for (std::size_t i = at; i < held_.size(); ++i) {
    if (i - at > (csi ? longestString : longestSequence)) return {Sequence::broken, i, false};
    const auto c = static_cast<unsigned char>(held_[i]);
    if (cancels(c)) return {Sequence::cancelled, i, false};
    const bool parameter = csi ? (c >= 0x30 && c <= 0x3f) : (c >= '0' && c <= '9');
    if (parameter && !intermediates) continue;
    // rxvt's Shift keys end in "$"; in a report it is an intermediate byte.
    if (csi && c == '$' && !intermediates && i > at && !marked) return {Sequence::complete, i, false};
    // Whatever parameter and intermediate bytes stand between, by ECMA-48's
    // classes, the sequence runs to its final byte ("6;-5;3t").
    if (csi && c >= 0x20 && c <= 0x3f) {
      intermediates = intermediates || c <= 0x2f;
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
