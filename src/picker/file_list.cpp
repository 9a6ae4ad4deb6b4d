#include "picker/file_list.h"

namespace movirak {

void buildFileList(Picker&) {}

}  // namespace movirak
