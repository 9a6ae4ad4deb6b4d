#pragma once

#include <cstddef>
#include <cstdint>

namespace movirak {

// One row of the all-pairs exchange sort, on ranks (0 or more): for each
// j in [0, n) in turn, when running < values[j] the two are exchanged.
// Returns running as the row leaves it.
std::int16_t exchangeRow(std::int16_t running, std::int16_t* values, std::size_t n);

// The same, one comparison at a time: the reference the fast row is held to.
std::int16_t exchangeRowOneByOne(std::int16_t running, std::int16_t* values, std::size_t n);

}  // namespace movirak
