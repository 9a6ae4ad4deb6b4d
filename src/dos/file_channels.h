#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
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
  // Deletes every ordinary file that matches name (wildcards allowed); a
  // file createOwn() made is deleted only while it is still that file.
  void deleteFiles(std::string_view name);
  // Fails with code 58 when anything at all, a link included, is called
  // name. What it makes its owner can write, whatever the umask.
  void createOwn(std::string_view name);

 private:
  struct OpenFile;
  OpenFile& openFile(int channel);
  bool isOpen(dev_t device, ino_t inode) const;

  std::array<std::unique_ptr<OpenFile>, channelCount + 1> channels_;
  // The files createOwn() made, by path as deleteFiles() names them; each
  // held open, so that its inode number cannot pass to a file put in its place.
  struct Made {
    std::string path;
    dev_t device;
    ino_t inode;
    UniqueFd held;
  };
  std::vector<Made> made_;
};

}  // namespace movirak
