#include "picker/sort_file_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "picker/exchange_row.h"
#include "picker/screens.h"

namespace movirak {

namespace {

// A name as one number with the names' own order: its bytes big-endian,
// zero-padded, so a proper prefix comes first.
std::uint64_t orderKey(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

void sortFileList(Picker& picker) {
  drawMessageBox(picker.console, "Sorting Files....Please Wait");
  // Shown before the work starts, not only when the menu next waits.
  picker.output.present();
  FileList& names = picker.state.fileList;
  const auto n = static_cast<std::size_t>(picker.state.count);
  // The all-pairs exchange runs on each name's rank among the distinct
  // names: it makes the same exchanges as on the names, and small numbers
  // are compared eight at a time. Equal names have one rank, so the rank
  // alone says which name a slot ends with.
  std::array<std::uint64_t, fileListSlots> distinct{};
  for (std::size_t i = 0; i < n; ++i) distinct[i] = orderKey(names[i + 1]);
  std::array<std::int16_t, fileListSlots> ranks{};
  std::array<std::size_t, fileListSlots> holder{};  // a slot whose name has the rank
  {
    std::array<std::uint64_t, fileListSlots> keys = distinct;
    std::sort(distinct.begin(), distinct.begin() + static_cast<long>(n));
    const auto end = std::unique(distinct.begin(), distinct.begin() + static_cast<long>(n));
    for (std::size_t i = 0; i < n; ++i) {
      const auto rank = static_cast<std::int16_t>(std::lower_bound(distinct.begin(), end, keys[i]) - distinct.begin());
      ranks[i] = rank;
      holder[static_cast<std::size_t>(rank)] = i + 1;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Comparing slot i with itself exchanges nothing.
    std::int16_t running = exchangeRow(ranks[i], ranks.data(), i);
    ranks[i] = exchangeRow(running, ranks.data() + i + 1, n - i - 1);
  }
  FileList sorted;
  for (std::size_t i = 0; i < n; ++i) sorted[i + 1] = names[holder[static_cast<std::size_t>(ranks[i])]];
  for (std::size_t i = 1; i <= n; ++i) names[i] = std::move(sorted[i]);
}

}  // namespace movirak
