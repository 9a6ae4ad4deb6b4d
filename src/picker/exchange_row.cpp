#include "picker/exchange_row.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace movirak {

std::int16_t exchangeRowOneByOne(std::int16_t running, std::int16_t* values, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    // An exchange leaves the smaller of the two in the slot and carries the larger on.
    const std::int16_t value = values[j];
    values[j] = std::min(running, value);
    running = std::max(running, value);
  }
  return running;
}

#if defined(__SSE2__)

// Eight comparisons at once: the value carried into each slot is the
// largest of running and the slots before it (a running maximum), and
// the slot keeps the smaller of that and its own.
std::int16_t exchangeRow(std::int16_t running, std::int16_t* values, std::size_t n) {
  __m128i carried = _mm_set1_epi16(running);
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    auto* at = reinterpret_cast<__m128i*>(values + j);
    const __m128i block = _mm_loadu_si128(at);
    // The running maximum within the block, which needs nothing from the
    // blocks before; ranks are never negative, so the zeros shifted in
    // change nothing.
    __m128i upTo = _mm_max_epi16(block, _mm_slli_si128(block, 2));
    upTo = _mm_max_epi16(upTo, _mm_slli_si128(upTo, 4));
    upTo = _mm_max_epi16(upTo, _mm_slli_si128(upTo, 8));
    const __m128i arriving = _mm_max_epi16(_mm_slli_si128(upTo, 2), carried);
    _mm_storeu_si128(at, _mm_min_epi16(arriving, block));
    const __m128i last = _mm_shufflehi_epi16(upTo, 0xFF);
    carried = _mm_max_epi16(carried, _mm_unpackhi_epi64(last, last));
  }
  running = static_cast<std::int16_t>(_mm_cvtsi128_si32(carried));
  return exchangeRowOneByOne(running, values + j, n - j);
}

#else

std::int16_t exchangeRow(std::int16_t running, std::int16_t* values, std::size_t n) {
  return exchangeRowOneByOne(running, values, n);
}

#endif

}  // namespace movirak
