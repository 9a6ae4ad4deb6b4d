#include "quickfli/animation_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace movirak::quickfli {

AnimationBytes readAnimation(const std::string& path, std::size_t wanted) {
  AnimationBytes result;
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.error = "is a directory";
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = "not a regular file";
    return result;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > largestAnimationFile) {
    result.error = "too large to be an animation this player takes";
    return result;
  }
  result.bytes.resize(std::min(size, wanted));
  std::size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = std::string("cannot be read: ") + std::strerror(errno);
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;  // shorter than it was a moment ago
    done += static_cast<std::size_t>(n);
  }
  result.bytes.resize(done);
  return result;
}

}  // namespace movirak::quickfli
