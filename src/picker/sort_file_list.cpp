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
  // Names of up to eight bytes as number keys, each carrying the slot its
  // name came from: equal keys are equal names, so any sort by key gives
  // the one order the names have. The names move into place once at the end.
  std::array<std::pair<std::uint64_t, std::size_t>, fileListSlots + 1> keys{};
  for (std::size_t i = 1; i <= n; ++i) keys[i] = {orderKey(names[i]), i};
  std::sort(keys.begin() + 1, keys.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  std::array<std::size_t, fileListSlots + 1> from{};
  for (std::size_t i = 1; i <= n; ++i) from[i] = keys[i].second;
  FileList sorted;
  for (std::size_t i = 1; i <= n; ++i) sorted[i] = std::move(names[from[i]]);
  for (std::size_t i = 1; i <= n; ++i) names[i] = std::move(sorted[i]);
}

}  // namespace movirak
