#include "quickfli/kitty_renderer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace movirak::quickfli {

namespace {

// A multiple of 4, so every chunk but the last ends on a whole base64 group.
constexpr std::size_t chunkSize = 4096;  // base64 bytes a command carries at most

void appendBase64(std::string& out, const std::uint8_t* data, std::size_t size) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes are left: missing ones count as zero bits and their places become "=". The
  // single byte 0x4D gives indexes 19 and 16, so "TQ==".
  if (i < size) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

std::vector<std::uint8_t> compressed(std::span<const std::uint8_t> data) {
  // compressBound gives the worst case; compress2 then overwrites size with the length used, and
  // resize cuts the rest.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("cannot compress a picture");
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string_view KittyRenderer::removeSequence() { return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\"; }

void KittyRenderer::place(const CellArea& area, int, int) {
  area_ = area;
  // The area is part of the whole-picture command alone, so a new one takes effect only by sending
  // everything again.
  sent_ = false;
}

std::string KittyRenderer::command(std::string_view keys, std::span<const std::uint8_t> rgb) const {
  const std::vector<std::uint8_t> packed = compressed(rgb);
  std::string payload;
  appendBase64(payload, packed.data(), packed.size());
  std::string out;
  // The keys go into the first chunk only, and m=1 says more follow: 10000 bytes go as 4096, 4096
  // and 1808, the last with m=0. The test for 0 sends one command even for an empty payload.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += chunkSize) {
    const bool more = at + chunkSize < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1" : "m=0";
    out += ';';
    out.append(payload, at, chunkSize);
    out += "\x1b\\";
  }
  return out;
}

std::string_view KittyRenderer::render(const fli::Picture& picture) {
  const int width = picture.width, height = picture.height;
  const std::span<const std::uint8_t> rgb = converter_.convert(picture);
  const std::string size = "s=" + std::to_string(width) + ",v=" + std::to_string(height);
  const std::string placeAt = "\x1b[" + std::to_string(area_.top) + ';' + std::to_string(area_.left) + 'H';
  const std::string cells = ",c=" + std::to_string(area_.columns) + ",r=" + std::to_string(area_.rows);
  const bool fresh = !sent_ || width != width_ || height != height_;
  if (fresh || !frameEdits_) {
    sent_ = true;
    width_ = width;
    height_ = height;
    // Where edits are not shown, every picture replaces the image whole,
    // which the terminal does show: the old one is not deleted first, so
    // that nothing flashes between the two.
    if (!fresh && std::equal(rgb.begin(), rgb.end(), shown_.begin(), shown_.end())) return {};
    shown_.assign(rgb.begin(), rgb.end());
    // The one image, placed over the area in cells, the cursor left where it is.
    out_ = std::string(fresh ? removeSequence() : "") + placeAt +
           command("a=T,i=1,p=1,q=2,C=1,f=24,o=z," + size + cells, rgb);
    return out_;
  }
  // The rectangle that holds every pixel that changed.
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  int top = height, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* now = rgb.data() + y * stride;
    const std::uint8_t* before = shown_.data() + y * stride;
    if (std::equal(now, now + stride, before)) continue;
    top = std::min(top, y);
    bottom = y;
    int first = 0, last = width - 1;
    while (std::equal(now + first * 3, now + first * 3 + 3, before + first * 3)) ++first;
    while (std::equal(now + last * 3, now + last * 3 + 3, before + last * 3)) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return {};
  const int partWidth = right - left + 1, partHeight = bottom - top + 1;
  part_.resize(static_cast<std::size_t>(partWidth) * partHeight * 3);
  for (int y = 0; y < partHeight; ++y) {
    const std::uint8_t* from = rgb.data() + (top + y) * stride + left * 3;
    std::copy(from, from + partWidth * 3, part_.data() + static_cast<std::size_t>(y) * partWidth * 3);
  }
  shown_.assign(rgb.begin(), rgb.end());
  // Composed onto the image's only frame, which is the one shown; then
  // placed again where it is, without which kitty 0.26 shows the edit only
  // once some text changes.
  out_ = command("a=f,i=1,r=1,q=2,f=24,o=z,x=" + std::to_string(left) + ",y=" + std::to_string(top) +
                     ",s=" + std::to_string(partWidth) + ",v=" + std::to_string(partHeight),
                 part_) +
         placeAt + "\x1b_Ga=p,i=1,p=1,q=2,C=1" + cells + "\x1b\\";
  return out_;
}

}  // namespace movirak::quickfli
