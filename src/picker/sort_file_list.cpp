#include "picker/sort_file_list.h"

namespace movirak {

void sortFileList(Picker&) {}

}  // namespace movirak
