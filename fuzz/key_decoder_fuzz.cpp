// libFuzzer target: any terminal bytes, split into reads where the first
// byte says; every key is a PC KeyString, every answer apart from the keys,
// and the delay settles everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace movirak;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  KeyDecoder decoder;
  std::size_t keys = 0;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.feed(bytes.substr(at, piece));
    while (decoder.hasKey()) {
      const KeyString key = decoder.takeKey();
      const bool ordinary = key.size() == 1;
      const bool extended = key.size() == 2 && key[0] == '\0';
      if (!ordinary && !extended) std::abort();
      ++keys;
    }
    // An answer is never longer than the bytes it came in.
    while (decoder.hasReply()) {
      if (decoder.takeReply().body.size() > bytes.size()) std::abort();
    }
  }
  decoder.expire();
  if (decoder.pending()) std::abort();
  while (decoder.hasKey()) {
    decoder.takeKey();
    ++keys;
  }
  // No byte makes more than one key, but Esc Esc (two).
  if (keys > bytes.size()) std::abort();
  return 0;
}
