// libFuzzer target: any bytes at all go through the decoder, loops included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace movirak::fli;
  try {
    Decoder decoder(std::vector<std::uint8_t>(data, data + size));
    // Twice around, so the ring frame and the restart after damage both run;
    // a header that claims thousands of frames gets no more steps than a real file.
    const int steps = std::min(2 * (decoder.header().frames + 2), 200);
    for (int frame = 0; frame < steps; ++frame) {
      if (!decoder.decodeNext() && !decoder.loop()) break;
    }
  } catch (const DecodeError&) {
  }
  return 0;
}
