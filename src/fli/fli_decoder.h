#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fli/chunk_decoders.h"
#include "fli/fli_format.h"

namespace movirak::fli {

// The file's header, or DecodeError naming what makes it no FLI or FLC animation.
Header parseHeader(std::span<const std::uint8_t> file);

// Decodes an animation frame by frame: 1..N in file order, then the ring
// frame, which brings the picture back to frame 1 so a loop can go on with
// frame 2. A damaged frame ends decoding and is described by problem().
class Decoder {
 public:
  // DecodeError when the file is no FLI or FLC animation. The first keeps
  // the bytes; the second reads bytes kept elsewhere, a mapped file say,
  // which must outlive it.
  explicit Decoder(std::vector<std::uint8_t> file);
  explicit Decoder(std::span<const std::uint8_t> file);
  // The bytes it reads may be its own: it is not copied.
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Where in the file the next frame in order starts: what lies before it
  // is not read again until a loop.
  std::size_t nextOffset() const { return next_; }

  const Header& header() const { return header_; }

  // Decodes the next frame in file order; false when none is left or it is damaged.
  bool decodeNext();
  // Goes on after the ring frame with frame 2, or from frame 1 anew when the
  // file has no ring frame; false when not even frame 1 decodes.
  bool loop();

  // How many frames a pass shows: the header's count, or, once the first
  // pass has come to where the ring frame should be, every frame chunk where
  // the file holds more than those and a ring frame.
  int frameCount() const { return frames_; }
  // 1..frameCount() for the frames, one more for the ring frame; 0 before the first.
  int frameNumber() const { return frameNumber_; }
  bool atRing() const { return atRing(frameNumber_); }
  const Picture& picture() const { return picture_; }
  FrameTime delay() const { return delay_; }
  // Empty while nothing has gone wrong.
  const std::string& problem() const { return problem_; }

 private:
  // Looked at once, where the ring frame should be: whether frame chunks follow it.
  void countFramesPastTheRing(std::size_t ringEnd);
  bool atRing(int number) const { return hasRing_ && number == frames_ + 1; }
  std::string frameName(int number) const;
  bool decodeFrameAt(std::size_t offset);
  // How many bytes of the frame the chunk at its start takes up.
  std::size_t chunkLength(std::span<const std::uint8_t> chunk) const;
  // Applies a chunk, saying how its data was read.
  ChunkRead applyChunk(std::uint16_t type, std::span<const std::uint8_t> data);
  ChunkRead applyDirectChunk(std::uint16_t type, std::span<const std::uint8_t> data);
  void restart();

  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> file_;
  Header header_;
  Picture picture_;
  Picture backup_;  // the last good picture while a frame decodes
  std::size_t next_ = headerSize;
  std::size_t secondFrame_ = 0;  // offset of frame 2, once known
  int frames_;
  bool hasRing_ = true;
  bool countedPastTheRing_ = false;
  int frameNumber_ = 0;
  FrameTime delay_;
  std::string problem_;
};

}  // namespace movirak::fli
