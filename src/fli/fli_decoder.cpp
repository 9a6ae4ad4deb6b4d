#include "fli/fli_decoder.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "fli/byte_reader.h"
#include "fli/chunk_decoders.h"
#include "fli/direct_chunk_decoders.h"
#include "fli/little_endian.h"

namespace movirak::fli {

namespace {

// The kinds of the FLIC family that are no FLI or FLC, by their magic numbers.
const char* otherKind(std::uint16_t magic) {
  switch (magic) {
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

// One refresh of a VGA screen: no frame was meant to stand shorter.
constexpr FrameTime shortestOwnDelay{100};

const char* chunkName(std::uint16_t type) {
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::byteRun:
      return "BYTE_RUN";
    case ChunkType::deltaFli:
      return "DELTA_FLI";
    case ChunkType::deltaFlc:
    case ChunkType::pixelDelta:
      return "DELTA_FLC";
    case ChunkType::pixelRun:
      return "BYTE_RUN";
    default:
      return "pixel";
  }
}

// Where the frame chunk at or after offset lies, other chunks skipped; its
// length is its size, or what the file holds of it when only its pad byte
// is missing.
struct FrameSearch {
  enum class Found { frame, end, cutShort, badSize };
  Found found;
  std::size_t offset;
  std::size_t length = 0;
};

FrameSearch findFrame(std::span<const std::uint8_t> file, std::size_t offset) {
  // Chunks before a frame that are no frame (the FLC prefix, others) are skipped.
  while (true) {
    if (offset >= file.size()) return {FrameSearch::Found::end, offset};
    const std::size_t available = file.size() - offset;
    if (available < chunkHeaderSize) return {FrameSearch::Found::cutShort, offset};
    const std::uint32_t size = getU32(file, offset);
    const bool isFrame = isFrameChunk(getU16(file, offset + 4));
    if (size < (isFrame ? frameHeaderSize : chunkHeaderSize)) return {FrameSearch::Found::badSize, offset};
    if (size > available && !(isFrame && size % 2 == 0 && size - available <= padding)) {
      return {FrameSearch::Found::cutShort, offset};
    }
    if (isFrame) return {FrameSearch::Found::frame, offset, std::min<std::size_t>(size, available)};
    offset += size;
  }
}

// How many whole frame chunks the file holds after its header.
int countFrameChunks(std::span<const std::uint8_t> file) {
  int whole = 0;
  for (FrameSearch search = findFrame(file, headerSize); search.found == FrameSearch::Found::frame;
       search = findFrame(file, search.offset + search.length)) {
    ++whole;
  }
  return whole;
}

}  // namespace

std::string Decoder::frameName(int number) const {
  return atRing(number) ? "the ring frame" : "frame " + std::to_string(number) + " of " + std::to_string(frames_);
}

FrameTime Header::frameDelay() const {
  if (speed == 0) return defaultDelay;
  if (type == FileType::fli) return std::chrono::duration<std::int64_t, std::ratio<1, 70>>(speed);
  return std::chrono::milliseconds(speed);
}

double Header::shape() const {
  const double square = static_cast<double>(width) / height;
  if (type == FileType::flc && aspectX > 0 && aspectY > 0) {
    // No display had pixels more than four times as tall as wide, or as wide as tall.
    const double pixel = static_cast<double>(aspectY) / aspectX;
    if (pixel >= 0.25 && pixel <= 4) return square * pixel;
  }
  if (width == 320 && height == 200) return 4.0 / 3.0;
  return square;
}

Header parseHeader(std::span<const std::uint8_t> file) {
  if (file.size() < headerSize) throw DecodeError("not an FLI or FLC animation (too short for a header)");
  const std::span<const std::uint8_t> bytes = file;
  Header h;
  const std::uint16_t magic = getU16(bytes, 4);
  const bool fli = magic == static_cast<std::uint16_t>(FileType::fli);
  if (!fli && magic != static_cast<std::uint16_t>(FileType::flc) && magic != targaFlcMagic) {
    if (const char* kind = otherKind(magic)) throw DecodeError(std::string(kind) + ", which this player cannot show");
    throw DecodeError("not an FLI or FLC animation");
  }
  h.type = fli ? FileType::fli : FileType::flc;
  h.fileSize = getU32(bytes, 0);
  h.frames = getU16(bytes, 6);
  h.width = getU16(bytes, 8);
  h.height = getU16(bytes, 10);
  h.depth = getU16(bytes, 12);
  if (h.depth == 0) h.depth = 8;
  h.speed = h.type == FileType::fli ? getU16(bytes, 16) : getU32(bytes, 16);
  h.aspectX = getU16(bytes, 38);
  h.aspectY = getU16(bytes, 40);
  switch (fli ? 8 : h.depth) {
    case 8:
      if (h.depth != 8) throw DecodeError("has " + std::to_string(h.depth) + " bits a pixel; an FLI has 8");
      break;
    case 15:
      h.format = PixelFormat::rgb555;
      break;
    case 16:
      // Autodesk's own high-colour FLCs say 16 bits for pixels of 15, as
      // ffmpeg reads them; Dave's Targa Animator means 5-6-5.
      h.format = magic == targaFlcMagic ? PixelFormat::rgb565 : PixelFormat::rgb555;
      break;
    case 24:
      h.format = PixelFormat::bgr24;
      break;
    default:
      // No picture has more than 32 bits a pixel: such a depth is some other
      // header's bytes (Bullfrog's games write one of 12 bytes).
      if (h.depth > 32) throw DecodeError("not an FLI or FLC animation: its header is not one");
      throw DecodeError("has " + std::to_string(h.depth) + " bits a pixel; only 8, 15, 16 and 24 are played");
  }
  if (h.width == 0 && h.height == 0 && h.frames == 0) {
    throw DecodeError("has a blank header: it gives no picture size and no frame count");
  }
  if (h.width == 0 || h.height == 0) throw DecodeError("has no picture size");
  if (std::size_t{h.width} * h.height > largestPicture) {
    throw DecodeError("picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is too large");
  }
  if (h.frames == 0) throw DecodeError("has no frames");
  return h;
}

Decoder::Decoder(std::vector<std::uint8_t> file)
    : owned_(std::move(file)), file_(owned_), header_(parseHeader(file_)), frames_(header_.frames) {
  restart();
}

Decoder::Decoder(std::span<const std::uint8_t> file) : file_(file), header_(parseHeader(file_)), frames_(header_.frames) {
  restart();
}

void Decoder::countFramesPastTheRing(std::size_t ringEnd) {
  countedPastTheRing_ = true;
  // A writer that counts fewer frames than it writes (Civilization III's
  // closes each of its eight directions with a frame the header leaves out)
  // has no ring frame: every frame chunk is a frame, played in file order.
  if (findFrame(file_, ringEnd).found != FrameSearch::Found::frame) return;
  hasRing_ = false;
  frames_ = countFrameChunks(file_);
}

void Decoder::restart() {
  picture_.width = header_.width;
  picture_.height = header_.height;
  picture_.format = header_.format;
  picture_.pixels.assign(std::size_t{header_.width} * header_.height * bytesPerPixel(header_.format), 0);
  picture_.palette = Palette{};
  next_ = headerSize;
  frameNumber_ = 0;
  delay_ = header_.frameDelay();
}

bool Decoder::decodeNext() {
  if (!problem_.empty() || frameNumber_ > frames_) return false;
  return decodeFrameAt(next_);
}

bool Decoder::loop() {
  if (atRing(frameNumber_) && secondFrame_ != 0 && problem_.empty()) {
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
  const FrameSearch search = findFrame(file_, offset);
  switch (search.found) {
    case FrameSearch::Found::end:
      if (number <= frames_) problem_ = frameName(number) + " is missing: the file ends early";
      return false;
    case FrameSearch::Found::cutShort:
      problem_ = frameName(number) + " is cut short";
      return false;
    case FrameSearch::Found::badSize:
      problem_ = frameName(number) + " has a bad size";
      return false;
    case FrameSearch::Found::frame:
      break;
  }
  if (number == frames_ + 1 && !countedPastTheRing_) countFramesPastTheRing(search.offset + search.length);
  // Whether a missing pad byte was all it lacked shows when its chunks are read.
  const auto frame = file_.subspan(search.offset, search.length);
  const std::uint16_t chunks = getU16(frame, 6);
  const FrameTime ownDelay = std::chrono::milliseconds(getU16(frame, 8));
  // Keep the last good picture, so that a damaged frame leaves it; the copy
  // reuses its memory from frame to frame.
  backup_ = picture_;
  try {
    std::size_t at = frameHeaderSize;
    for (std::uint16_t c = 0; c < chunks; ++c) {
      if (frame.size() - at < chunkHeaderSize) throw DecodeError("has more chunks than fit in it");
      const std::size_t length = chunkLength(frame.subspan(at));
      const auto data = frame.subspan(at + chunkHeaderSize, length - chunkHeaderSize);
      // Bytes left over after packets that strayed outside the picture show
      // data written in another kind than the chunk claims (PackBits in a
      // BYTE_RUN chunk, say); after a read that stayed inside, they are unused.
      const ChunkRead read = applyChunk(getU16(frame, at + 4), data);
      if (read.strayed && read.unread > padding) {
        throw DecodeError(std::string(chunkName(getU16(frame, at + 4))) + " chunk holds more than its picture");
      }
      at += length;
    }
  } catch (const DecodeError& error) {
    std::swap(picture_, backup_);
    problem_ = frameName(number) + " is damaged: " + error.what();
    return false;
  }
  frameNumber_ = number;
  // An FLC frame may set its own delay; one shorter than a screen refresh
  // (Civilization III writes 1 ms) was never meant as one, and an empty
  // frame stands as long as any other.
  delay_ = header_.type == FileType::flc && ownDelay >= shortestOwnDelay ? ownDelay : header_.frameDelay();
  next_ = search.offset + search.length;
  if (number == 1) secondFrame_ = next_;
  return true;
}

std::size_t Decoder::chunkLength(std::span<const std::uint8_t> chunk) const {
  const std::uint32_t size = getU32(chunk, 0);
  if (size < chunkHeaderSize) throw DecodeError("has a chunk whose size runs past it");
  // Animator and Animator Pro gave FLI_COPY a size two bytes short: its data
  // is all there, and the next chunk follows it.
  const std::size_t pictureBytes = picture_.pixels.size();
  if (picture_.format == PixelFormat::indexed && getU16(chunk, 4) == static_cast<std::uint16_t>(ChunkType::fliCopy) &&
      size == pictureBytes + 4 &&
      chunk.size() >= chunkHeaderSize + pictureBytes) {
    return chunkHeaderSize + pictureBytes;
  }
  if (size <= chunk.size()) return size;
  // A chunk padded to an even size may lack its pad byte at the end of its
  // frame: Animator 1 left it out of the frame's size, Aseprite out of the
  // file's last frame. The chunk ends with the frame.
  if (size % 2 == 0 && size - chunk.size() <= padding) return chunk.size();
  throw DecodeError("has a chunk whose size runs past it");
}

ChunkRead Decoder::applyChunk(std::uint16_t type, std::span<const std::uint8_t> data) {
  if (picture_.format != PixelFormat::indexed) return applyDirectChunk(type, data);
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::color256:
      decodeColour(picture_, data, false);
      return {};
    case ChunkType::color64:
      decodeColour(picture_, data, true);
      return {};
    case ChunkType::byteRun:
      return decodeByteRun(picture_, data);
    case ChunkType::deltaFli:
      return decodeDeltaFli(picture_, data);
    case ChunkType::deltaFlc:
      return decodeDeltaFlc(picture_, data);
    case ChunkType::fliCopy:
      decodeCopy(picture_, data);
      return {};
    case ChunkType::black:
      decodeBlack(picture_);
      return {};
    default:
      return {};  // the postage stamp and every chunk we do not know
  }
}

ChunkRead Decoder::applyDirectChunk(std::uint16_t type, std::span<const std::uint8_t> data) {
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::byteRun:
      return decodeByteRunOfBytes(picture_, data);
    case ChunkType::pixelRun:
      return decodePixelRun(picture_, data);
    case ChunkType::deltaFlc:
    case ChunkType::pixelDelta:
      return decodePixelDelta(picture_, data);
    case ChunkType::fliCopy:
    case ChunkType::pixelCopy:
      decodePixelCopy(picture_, data);
      return {};
    case ChunkType::black:
      decodeBlack(picture_);
      return {};
    default:
      // Palettes (some writers leave one in the first frame), DELTA_FLI,
      // which indexes a palette, the postage stamp and every chunk we do not know.
      return {};
  }
}

}  // namespace movirak::fli
