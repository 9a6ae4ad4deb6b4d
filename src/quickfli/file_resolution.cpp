#include "quickfli/file_resolution.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/folder_names.h"

namespace movirak::quickfli {

namespace {

std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// The one name that fits, or nothing when none or several do.
template <typename Fits>
std::optional<std::string> onlyOne(const std::vector<std::string>& names, Fits fits) {
  std::optional<std::string> found;
  for (const std::string& name : names) {
    if (!fits(name)) continue;
    if (found) return std::nullopt;
    found = name;
  }
  return found;
}

}  // namespace

std::optional<std::string> resolveName(std::string_view requested, const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), requested) != names.end()) return std::string(requested);
  // Named parts rather than a structured binding, which clang 14 cannot capture in a lambda.
  const auto parts = splitExtension(requested);
  const std::string_view base = parts.first, extension = parts.second;
  if (auto found = onlyOne(names, [&](const std::string& name) {
        const auto [b, e] = splitExtension(name);
        return b == base && equalsIgnoringAsciiCase(e, extension);
      })) {
    return found;
  }
  return onlyOne(names, [&](const std::string& name) { return equalsIgnoringAsciiCase(name, requested); });
}

std::optional<std::string> resolveFile(const std::string& requested) {
  const std::size_t slash = requested.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : requested.substr(0, slash));
  const std::string name = slash == std::string::npos ? requested : requested.substr(slash + 1);
  // "FOLDER/" names nothing in a folder: opening it says what it is.
  if (name.empty()) return requested;
  const auto found = resolveName(name, folderNames(folder).value_or(std::vector<std::string>{}));
  if (!found) return std::nullopt;
  return slash == std::string::npos ? *found : folder + "/" + *found;
}

}  // namespace movirak::quickfli
