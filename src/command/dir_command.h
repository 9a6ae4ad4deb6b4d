#pragma once

#include <string_view>

#include "command/dir_listing.h"

namespace movirak::command {

// What DIR lists for pattern in the current directory: ".", ".." and the
// entries with valid 8.3 names that match, the rest in name order.
DirListing readDirectory(std::string_view pattern);

}  // namespace movirak::command
