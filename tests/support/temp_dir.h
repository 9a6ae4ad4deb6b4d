#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace movirak::testing {

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes to name inside the directory.
  void write(const std::string& name, const std::string& bytes) const;
  void write(const std::string& name, std::span<const std::uint8_t> bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace movirak::testing
