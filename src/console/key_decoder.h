#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/key_string.h"

namespace movirak {

// An answer of the terminal's to a query, never a key: a control string
// (DCS, APC, OSC) up to its terminator, or a CSI report, which has a
// private marker ("?", ">", "=") or a window report's final "t".
struct TerminalReply {
  char kind;         // 'P' DCS, '_' APC, ']' OSC, '[' CSI
  std::string body;  // what stands between introducer and terminator; a CSI's final byte included
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Turns the bytes a terminal sends into PC KeyStrings. Pure: the caller feeds
// bytes as they arrive and calls expire() when no byte followed an unfinished
// sequence within the Esc delay.
class KeyDecoder {
 public:
  void feed(std::string_view bytes);
  // Settles what is pending: a lone Esc becomes Esc, Esc plus one byte an Alt key.
  void expire();
  // True while the bytes held could still grow into a longer sequence.
  bool pending() const { return !held_.empty() || skippingString_; }
  bool hasKey() const { return !keys_.empty(); }
  KeyString takeKey();
  // The terminal's answers, apart from the keys, in the order they came.
  bool hasReply() const { return !replies_.empty(); }
  TerminalReply takeReply();

 private:
  enum class Parse { incomplete, done };
  // Where a CSI or SS3 sequence's parameters end: at its final byte, at a
  // byte that breaks it off, or nowhere yet.
  struct Sequence {
    enum State { incomplete, broken, cancelled, complete } state;
    std::size_t end;
    bool intermediates;
  };
  Sequence scanSequence(std::size_t at, bool csi) const;
  Parse parseHeld();
  Parse parseEscape(std::size_t at, bool alt);
  Parse parseCsi(std::size_t at, bool alt);
  Parse parseSs3(std::size_t at, bool alt);
  Parse parseString(std::size_t at, char kind, bool eightBit = false);
  Parse skipString();
  Parse parseUtf8();
  void consume(std::size_t count) { held_.erase(0, count); }
  void emit(const KeyString& key);

  std::string held_;
  // Inside a control string too long to keep: bytes are dropped up to its end.
  bool skippingString_ = false;
  std::deque<KeyString> keys_;
  std::deque<TerminalReply> replies_;
};

}  // namespace movirak
