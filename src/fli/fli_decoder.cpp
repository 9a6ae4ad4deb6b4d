#include "fli/fli_decoder.h"

#include <algorithm>
#include <span>

#include "fli/byte_reader.h"
#include "fli/chunk_decoders.h"
#include "fli/little_endian.h"

namespace movirak::fli {

namespace {

std::string frameName(int number, int frames) {
  return number == frames + 1 ? "the ring frame" : "frame " + std::to_string(number) + " of " + std::to_string(frames);
}

// The kinds of the FLIC family that are no FLI or FLC, by their magic numbers.
const char* otherKind(std::uint16_t magic) {
  switch (magic) {
    case 0xAF44:
      return "an FLX animation";
    case 0xAF30:
      return "an FLC animation compressed with Huffman or BWT";
    case 0xAF31:
      return "an FLC animation compressed by frame shifts";
    default:
      return nullptr;
  }
}

// A writer that pads the frame size to an even number may leave out the pad
// byte of the last frame (GIMP does): so short a frame is whole.
constexpr std::uint32_t padding = 1;

}  // namespace

FrameTime Header::frameDelay() const {
  if (speed == 0) return defaultDelay;
  if (type == FileType::fli) return std::chrono::duration<std::int64_t, std::ratio<1, 70>>(speed);
  return std::chrono::milliseconds(speed);
}

std::string Header::describe() const {
  std::string text = type == FileType::fli ? "FLI" : "FLC";
  text += ", " + std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(frames) +
          (frames == 1 ? " frame" : " frames") + ", speed " + std::to_string(speed) +
          (type == FileType::fli ? "/70 s" : " ms") + " (" + std::to_string(std::chrono::round<std::chrono::milliseconds>(frameDelay()).count()) +
          " ms a frame)";
  return text;
}

Header parseHeader(std::span<const std::uint8_t> file) {
  if (file.size() < headerSize) throw DecodeError("not an FLI or FLC animation (too short for a header)");
  const std::span<const std::uint8_t> bytes = file;
  Header h;
  const std::uint16_t magic = getU16(bytes, 4);
  if (magic != static_cast<std::uint16_t>(FileType::fli) && magic != static_cast<std::uint16_t>(FileType::flc)) {
    if (const char* kind = otherKind(magic)) throw DecodeError(std::string(kind) + ", which this player cannot show");
    throw DecodeError("not an FLI or FLC animation");
  }
  h.type = static_cast<FileType>(magic);
  h.fileSize = getU32(bytes, 0);
  h.frames = getU16(bytes, 6);
  h.width = getU16(bytes, 8);
  h.height = getU16(bytes, 10);
  h.depth = getU16(bytes, 12);
  if (h.depth == 0) h.depth = 8;
  h.speed = h.type == FileType::fli ? getU16(bytes, 16) : getU32(bytes, 16);
  h.aspectX = getU16(bytes, 38);
  h.aspectY = getU16(bytes, 40);
  if (h.depth == 15 || h.depth == 16) throw DecodeError("a high-colour (FLH) animation, which this player cannot show");
  if (h.depth == 24) throw DecodeError("a true-colour (FLT) animation, which this player cannot show");
  if (h.depth != 8) throw DecodeError("has " + std::to_string(h.depth) + " bits a pixel; only 8 are played");
  if (h.width == 0 || h.height == 0) throw DecodeError("has no picture size");
  if (std::size_t{h.width} * h.height > largestPicture) {
    throw DecodeError("picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is too large");
  }
  if (h.frames == 0) throw DecodeError("has no frames");
  return h;
}

Decoder::Decoder(std::vector<std::uint8_t> file)
    : owned_(std::move(file)), file_(owned_), header_(parseHeader(file_)) {
  restart();
}

Decoder::Decoder(std::span<const std::uint8_t> file) : file_(file), header_(parseHeader(file_)) { restart(); }

void Decoder::restart() {
  picture_.width = header_.width;
  picture_.height = header_.height;
  picture_.pixels.assign(std::size_t{header_.width} * header_.height, 0);
  picture_.palette = Palette{};
  next_ = headerSize;
  frameNumber_ = 0;
  delay_ = header_.frameDelay();
}

bool Decoder::decodeNext() {
  if (!problem_.empty() || frameNumber_ > header_.frames) return false;
  return decodeFrameAt(next_);
}

bool Decoder::loop() {
  if (atRing() && secondFrame_ != 0 && problem_.empty()) {
    frameNumber_ = 1;
    return decodeFrameAt(secondFrame_);
  }
  // No ring frame to come back through: decode from the start again.
  const std::string problem = problem_;
  problem_.clear();
  restart();
  const bool decoded = decodeNext();
  if (!problem.empty() && problem_.empty()) problem_ = problem;
  return decoded;
}

bool Decoder::decodeFrameAt(std::size_t offset) {
  const int number = frameNumber_ + 1;
  const std::span<const std::uint8_t> bytes = file_;
  // Chunks before a frame that are no frame (the FLC prefix, others) are skipped.
  while (true) {
    if (offset >= bytes.size()) {
      if (number <= header_.frames) problem_ = frameName(number, header_.frames) + " is missing: the file ends early";
      return false;
    }
    if (bytes.size() - offset < chunkHeaderSize) {
      problem_ = frameName(number, header_.frames) + " is cut short";
      return false;
    }
    const std::uint32_t size = getU32(bytes, offset);
    const std::uint16_t type = getU16(bytes, offset + 4);
    const bool isFrame = type == static_cast<std::uint16_t>(ChunkType::frame);
    const std::size_t available = bytes.size() - offset;
    if (size < (isFrame ? frameHeaderSize : chunkHeaderSize)) {
      problem_ = frameName(number, header_.frames) + " has a bad size";
      return false;
    }
    if (size > available && !(isFrame && size % 2 == 0 && size - available <= padding)) {
      problem_ = frameName(number, header_.frames) + " is cut short";
      return false;
    }
    if (isFrame) break;
    offset += size;
  }
  const std::uint32_t frameSize = getU32(bytes, offset);
  // Whether a missing pad byte was all it lacked shows when its chunks are read.
  const auto frame = bytes.subspan(offset, std::min<std::size_t>(frameSize, bytes.size() - offset));
  const std::uint16_t chunks = getU16(frame, 6);
  const std::uint16_t frameDelay = getU16(frame, 8);
  // Keep the last good picture, so that a damaged frame leaves it; the copy
  // reuses its memory from frame to frame.
  backup_ = picture_;
  try {
    std::size_t at = frameHeaderSize;
    for (std::uint16_t c = 0; c < chunks; ++c) {
      if (frame.size() - at < chunkHeaderSize) throw DecodeError("has more chunks than fit in it");
      const std::uint32_t size = getU32(frame, at);
      const std::uint16_t type = getU16(frame, at + 4);
      if (size < chunkHeaderSize || size > frame.size() - at) throw DecodeError("has a chunk whose size runs past it");
      applyChunk(type, frame.subspan(at + chunkHeaderSize, size - chunkHeaderSize));
      at += size;
    }
  } catch (const DecodeError& error) {
    std::swap(picture_, backup_);
    problem_ = frameName(number, header_.frames) + " is damaged: " + error.what();
    return false;
  }
  frameNumber_ = number;
  // An FLC frame may set its own delay; an empty frame stands as long as any other.
  delay_ = header_.type == FileType::flc && frameDelay != 0 ? FrameTime(std::chrono::milliseconds(frameDelay))
                                                            : header_.frameDelay();
  next_ = offset + frame.size();
  if (number == 1) secondFrame_ = next_;
  return true;
}

void Decoder::applyChunk(std::uint16_t type, std::span<const std::uint8_t> data) {
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::color256:
      decodeColour(picture_, data, false);
      break;
    case ChunkType::color64:
      decodeColour(picture_, data, true);
      break;
    case ChunkType::byteRun:
      decodeByteRun(picture_, data);
      break;
    case ChunkType::deltaFli:
      decodeDeltaFli(picture_, data);
      break;
    case ChunkType::deltaFlc:
      decodeDeltaFlc(picture_, data);
      break;
    case ChunkType::fliCopy:
      decodeCopy(picture_, data);
      break;
    case ChunkType::black:
      decodeBlack(picture_);
      break;
    default:
      break;  // the postage stamp and every chunk we do not know
  }
}

}  // namespace movirak::fli
