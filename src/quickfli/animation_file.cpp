/*
 * Opens, checks and maps the file in the constructor; the first check that fails leaves its reason
 * in error_ and nothing mapped. releaseBefore then trails playback through the mapping, and the
 * destructor unmaps it.
 */
#include "quickfli/animation_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error_text.h"
#include "base/unique_fd.h"

namespace movirak::quickfli {

AnimationFile::AnimationFile(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) {
    error_ = errorText(errno);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    error_ = "is a directory";
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
    return;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > largestAnimationFile) {
    error_ = "too large to be an animation this player takes";
    return;
  }
  if (size == 0) return;  // nothing to map; the decoder says what is wrong
  // The mapping outlives fd, which closes when the constructor returns.
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED) {
    error_ = std::string("cannot be read: ") + errorText(errno);
    return;
  }
  madvise(data, size, MADV_SEQUENTIAL);
  data_ = static_cast<std::uint8_t*>(data);
  size_ = size;
}

AnimationFile::~AnimationFile() {
  if (data_) munmap(data_, size_);
}

void AnimationFile::releaseBefore(std::size_t offset) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounded down so that a page still partly needed stays: with 4096-byte pages, offset 10000
  // gives 8192.
  const std::size_t end = std::min(offset, size_) / page * page;
  // Lowering the mark lets pages touched again on the next round be released again.
  if (end < released_) released_ = end;  // played round again from an earlier place
  if (end <= released_) return;
  madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace movirak::quickfli
