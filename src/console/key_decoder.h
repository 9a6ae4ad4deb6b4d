#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/key_string.h"

namespace movirak {

// Turns the bytes a terminal sends into PC KeyStrings. Pure: the caller feeds
// bytes as they arrive and calls expire() when no byte followed an unfinished
// sequence within the Esc delay.
class KeyDecoder {
 public:
  void feed(std::string_view bytes);
  // Settles what is pending: a lone Esc becomes Esc, Esc plus one byte an Alt key.
  void expire();
  // True while the bytes held could still grow into a longer sequence.
  bool pending() const { return !held_.empty(); }
  bool hasKey() const { return !keys_.empty(); }
  KeyString takeKey();

 private:
  enum class Parse { incomplete, done };
  // Where a CSI or SS3 sequence's parameters end: at its final byte, at a
  // byte that breaks it off, or nowhere yet.
  struct Sequence {
    enum State { incomplete, broken, complete } state;
    std::size_t end;
    bool intermediates;
  };
  Sequence scanSequence(std::size_t at, bool csi) const;
  Parse parseHeld();
  Parse parseEscape(std::size_t at, bool alt);
  Parse parseCsi(std::size_t at, bool alt);
  Parse parseSs3(std::size_t at, bool alt);
  Parse parseUtf8();
  void consume(std::size_t count) { held_.erase(0, count); }
  void emit(const KeyString& key);

  std::string held_;
  std::deque<KeyString> keys_;
};

}  // namespace movirak
