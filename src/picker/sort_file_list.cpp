#include "picker/sort_file_list.h"

#include <algorithm>
#include <utility>

#include "picker/screens.h"

namespace movirak {

bool nameLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void sortFileList(Picker& picker) {
  drawMessageBox(picker.console, "Sorting Files....Please Wait");
  FileList& names = picker.state.fileList;
  const int n = picker.state.count;
  // The all-pairs exchange: every pair is compared, with no early exit.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      auto& a = names[static_cast<std::size_t>(i)];
      auto& b = names[static_cast<std::size_t>(j)];
      if (nameLess(a, b)) std::swap(a, b);
    }
  }
}

}  // namespace movirak
