#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dos/field_reader.h"

namespace movirak {

// Sequential input files under channel numbers 1-255, and file deletion,
// with the DOS failure codes.
class FileChannels {
 public:
  static constexpr int channelCount = 255;

  FileChannels();
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Opens an existing regular file read-only; a symbolic link is refused.
  void openInput(int channel, std::string_view name);
  std::string readField(int channel);
  bool atEnd(int channel);
  void close(int channel);
  void closeAll();
  // Deletes every ordinary file that matches name (wildcards allowed).
  void deleteFiles(std::string_view name);
  // Fails with code 58 when anything at all, a link included, is called name.
  void createOwn(std::string_view name);

 private:
  struct OpenFile;
  OpenFile& openFile(int channel);
  bool isOpen(dev_t device, ino_t inode) const;

  std::array<std::unique_ptr<OpenFile>, channelCount + 1> channels_;
};

}  // namespace movirak
