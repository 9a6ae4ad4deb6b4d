#include "picker/sort_file_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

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

bool nameLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void sortFileList(Picker& picker) {
  drawMessageBox(picker.console, "Sorting Files....Please Wait");
  // Shown before the work starts, not only when the menu next waits.
  picker.output.present();
  FileList& names = picker.state.fileList;
  const auto n = static_cast<std::size_t>(picker.state.count);
  // The all-pairs exchange runs on number keys, each carrying the slot its
  // name came from; the names move into place once at the end.
  std::array<std::uint64_t, fileListSlots + 1> keys{};
  std::array<std::size_t, fileListSlots + 1> from{};
  for (std::size_t i = 1; i <= n; ++i) {
    keys[i] = orderKey(names[i]);
    from[i] = i;
  }
  // Slot i is held in registers through its row of comparisons (comparing
  // it with itself exchanges nothing), and each exchange is a pair of
  // selects rather than a branch the processor cannot predict.
  const auto compareAll = [&](std::size_t begin, std::size_t end, std::uint64_t& key, std::size_t& slot) {
    for (std::size_t j = begin; j < end; ++j) {
      const std::uint64_t otherKey = keys[j];
      const std::size_t otherSlot = from[j];
      const bool exchange = key < otherKey;
      keys[j] = exchange ? key : otherKey;
      from[j] = exchange ? slot : otherSlot;
      key = exchange ? otherKey : key;
      slot = exchange ? otherSlot : slot;
    }
  };
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint64_t key = keys[i];
    std::size_t slot = from[i];
    compareAll(1, i, key, slot);
    compareAll(i + 1, n + 1, key, slot);
    keys[i] = key;
    from[i] = slot;
  }
  FileList sorted;
  for (std::size_t i = 1; i <= n; ++i) sorted[i] = std::move(names[from[i]]);
  for (std::size_t i = 1; i <= n; ++i) names[i] = std::move(sorted[i]);
}

}  // namespace movirak
