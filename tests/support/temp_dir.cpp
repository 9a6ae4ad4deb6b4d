/*
 * Gives a test its own directory for the lifetime of an object: the constructor creates it, the
 * destructor deletes it with its contents, and the file helpers resolve names against it.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace movirak::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "movirak-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code these calls report failures there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  // Read-only entries left by a test must not stop the clean-up.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

void TempDir::write(const std::string& name, std::span<const std::uint8_t> bytes) const {
  std::ofstream(path_ / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream text;
  // A missing file and an empty one both come back as an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace movirak::testing
