#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace movirak::quickfli {

// The largest file taken as an animation.
inline constexpr std::size_t largestAnimationFile = 256u << 20;

// An animation file mapped into memory, read only. Pages are read from disk
// as they are first touched, so a header costs a page, not the file; and
// what has been played can be let go, so that memory does not grow with it.
class AnimationFile {
 public:
  // Only a regular file is mapped, and opening never waits: a FIFO or a
  // device is refused, as is a directory, each with a plain message.
  explicit AnimationFile(const std::string& path);
  ~AnimationFile();
  AnimationFile(const AnimationFile&) = delete;
  AnimationFile& operator=(const AnimationFile&) = delete;

  // Why there are no bytes; empty when the file is mapped.
  const std::string& error() const { return error_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  // Lets go of the pages before offset; reading them again reads them anew.
  void releaseBefore(std::size_t offset);

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;
  std::string error_;
};

}  // namespace movirak::quickfli
