#include "quickfli/block_renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "quickfli/terminal_palette.h"

namespace movirak::quickfli {

namespace {

// The seven ways to split four quadrants in two, each with the top-left
// quadrant in the first part, besides leaving them whole (15).
constexpr std::array<std::uint8_t, 7> splits = {1, 3, 5, 7, 9, 11, 13};

// Source cells [start, end) for each of count parts of size, never empty.
void divide(int size, int count, std::vector<int>& start, std::vector<int>& end) {
  start.resize(static_cast<std::size_t>(count));
  end.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int from = static_cast<int>(static_cast<long long>(i) * size / count);
    int to = static_cast<int>(static_cast<long long>(i + 1) * size / count);
    from = std::min(from, size - 1);
    to = std::max(to, from + 1);
    start[static_cast<std::size_t>(i)] = from;
    end[static_cast<std::size_t>(i)] = to;
  }
}

}  // namespace

void BlockRenderer::place(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  width_ = height_ = 0;
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), BlockCell{});
  changed_.assign(cells_.size(), true);
  // No quadrant is ever negative: every cell is worked out the first time.
  previous_.assign(cells_.size(), std::array<ChannelSums, 4>{ChannelSums{-1, -1, -1}, {}, {}, {}});
}

int BlockRenderer::thresholdAt(int cx, int cy) const {
  // How far the quadrants of the cell, and those that touch it, stray from
  // the cell's mean, per channel: in the quadrants, not the neighbours'
  // means, so that a neighbour split by an edge reads as the two colours it is.
  const auto& own = previous_[static_cast<std::size_t>(cy * columns_ + cx)];
  const int r = own[0].r + own[1].r + own[2].r + own[3].r, g = own[0].g + own[1].g + own[2].g + own[3].g,
            b = own[0].b + own[1].b + own[2].b + own[3].b;
  const int quadrantColumns = 2 * columns_;
  int stray = 0;
  for (int qy = std::max(2 * cy - 1, 0); qy <= std::min(2 * cy + 2, 2 * rows_ - 1); ++qy) {
    for (int qx = std::max(2 * cx - 1, 0); qx <= std::min(2 * cx + 2, quadrantColumns - 1); ++qx) {
      const std::uint32_t* q = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
      stray = std::max({stray, std::abs(4 * static_cast<int>(q[0]) - r), std::abs(4 * static_cast<int>(q[1]) - g),
                        std::abs(4 * static_cast<int>(q[2]) - b)});
    }
  }
  // Dithering pays only across a gradient: a flat area drawn in a pattern
  // looks like noise, and the two sides of an edge are each flat. Both get
  // their nearest colour. The sums are four times the colours.
  constexpr int flatUpTo = 4 * 1, edgeFrom = 4 * 32;
  return stray <= flatUpTo || stray >= edgeFrom ? -1 : ditherThreshold(cx, cy);
}

BlockCell BlockRenderer::splitCell(const std::array<ChannelSums, 4>& q, int threshold) const {
  // The split that leaves the least squared error around the two means is
  // the one whose parts' sums weigh most, |S1|^2/n1 + |S2|^2/n2; times 12 it
  // is a whole number for every n. Sums stay below 1021, so 32 bits hold it.
  const int tr = q[0].r + q[1].r + q[2].r + q[3].r;
  const int tg = q[0].g + q[1].g + q[2].g + q[3].g;
  const int tb = q[0].b + q[1].b + q[2].b + q[3].b;
  int best = 3 * (tr * tr + tg * tg + tb * tb);
  int bestSplit = -1;
  const auto plus = [](const ChannelSums& a, const ChannelSums& b) { return ChannelSums{a.r + b.r, a.g + b.g, a.b + b.b}; };
  // The parts that hold the top-left quadrant, in the order of splits.
  const ChannelSums topHalf = plus(q[0], q[1]), leftHalf = plus(q[0], q[2]);
  const std::array<ChannelSums, 7> parts = {q[0],           topHalf,           leftHalf, plus(topHalf, q[2]),
                                       plus(q[0], q[3]), plus(topHalf, q[3]), plus(leftHalf, q[3])};
  constexpr std::array<int, 7> sizes = {1, 2, 2, 3, 2, 3, 3};
  constexpr std::array<int, 4> scale = {0, 12, 6, 4};  // 12 / n
  // In half blocks only the split into the top and the bottom half is tried.
  constexpr std::size_t topHalfSplit = 1;
  const std::size_t first = halves_ ? topHalfSplit : 0, end = halves_ ? topHalfSplit + 1 : parts.size();
  for (std::size_t i = first; i < end; ++i) {
    const ChannelSums& in = parts[i];
    const int n = sizes[i];
    const int outR = tr - in.r, outG = tg - in.g, outB = tb - in.b;
    const int score = scale[static_cast<std::size_t>(n)] * (in.r * in.r + in.g * in.g + in.b * in.b) +
                      scale[static_cast<std::size_t>(4 - n)] * (outR * outR + outG * outG + outB * outB);
    if (score > best) {
      best = score;
      bestSplit = static_cast<int>(i);
    }
  }
  // Rounded means; the count is 1 to 4, so each division is a constant one.
  const auto mean = [](int sum, int count) {
    switch (count) {
      case 1: return sum;
      case 2: return (sum + 1) / 2;
      case 3: return (sum + 1) / 3;
      default: return (sum + 2) / 4;
    }
  };
  BlockCell cell;
  if (bestSplit < 0) {
    cell.first = cell.second = colourOf(mean(tr, 4), mean(tg, 4), mean(tb, 4), threshold);
    return cell;
  }
  const auto split = static_cast<std::size_t>(bestSplit);
  const ChannelSums& in = parts[split];
  const int n = sizes[split];
  cell.mask = splits[split];
  cell.first = colourOf(mean(in.r, n), mean(in.g, n), mean(in.b, n), threshold);
  cell.second = colourOf(mean(tr - in.r, 4 - n), mean(tg - in.g, 4 - n), mean(tb - in.b, 4 - n), threshold);
  // Two colours the terminal shows alike make one.
  if (cell.second == cell.first) cell.mask = 15;
  return cell;
}

void BlockRenderer::fitTo(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  divide(width, 2 * columns_, columnStart_, columnEnd_);
  divide(height, 2 * rows_, rowStart_, rowEnd_);
  columnSums_.assign(static_cast<std::size_t>(width) * 3, 0);
  packedSums_.assign(static_cast<std::size_t>(width), 0);
  quadrants_.assign(static_cast<std::size_t>(4 * columns_ * rows_) * 3, 0);
}

std::int32_t BlockRenderer::colourOf(int r, int g, int b, int threshold) const {
  switch (depth_) {
    case ColourDepth::truecolor:
      return (r << 16) | (g << 8) | b;
    case ColourDepth::indexed256:
      return dithered256(r, g, b, threshold);
    case ColourDepth::indexed16:
      return dithered16(r, g, b, threshold);
  }
  return 0;
}

const std::vector<BlockCell>& BlockRenderer::render(const fli::Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return cells_;
  fitTo(picture.width, picture.height);
  averageQuadrants(picture);
  updateCells();
  return cells_;
}

// A quadrant's sums of 255 at the most, rounded, fit 32 bits for the largest picture.
static_assert(255ull * fli::largestPicture + fli::largestPicture / 2 <= 0xffffffffull);

void BlockRenderer::averageQuadrants(const fli::Picture& picture) {
  const int quadrantColumns = 2 * columns_;
  // Each palette colour as three 21-bit lanes of one word, so that a pixel
  // costs one load and one add; 8192 rows of 255 still fit in a lane.
  const auto pack = [](fli::Rgb rgb) {
    return std::uint64_t{rgb.r} | (std::uint64_t{rgb.g} << 21) | (std::uint64_t{rgb.b} << 42);
  };
  std::array<std::uint64_t, 256> packed;
  for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = pack(picture.palette[i]);
  const bool indexed = picture.format == fli::PixelFormat::indexed;
  constexpr int rowsPerLane = 8192;
  constexpr std::uint64_t lane = (1u << 21) - 1;
  for (int qy = 0; qy < 2 * rows_; ++qy) {
    // Sum the quadrant row's pixels column by column, then the columns under each quadrant.
    std::fill(columnSums_.begin(), columnSums_.end(), 0);
    const int y0 = rowStart_[static_cast<std::size_t>(qy)], y1 = rowEnd_[static_cast<std::size_t>(qy)];
    for (int from = y0; from < y1; from += rowsPerLane) {
      std::fill(packedSums_.begin(), packedSums_.end(), 0);
      for (int y = from; y < std::min(y1, from + rowsPerLane); ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * picture.width;
        std::uint64_t* sum = packedSums_.data();
        if (indexed) {
          const std::uint8_t* line = picture.pixels.data() + start;
          for (int x = 0; x < picture.width; ++x) sum[x] += packed[line[x]];
        } else {
          for (int x = 0; x < picture.width; ++x) sum[x] += pack(fli::colourAt(picture, start + static_cast<std::size_t>(x)));
        }
      }
      for (int x = 0; x < picture.width; ++x) {
        const std::uint64_t sum = packedSums_[static_cast<std::size_t>(x)];
        std::uint32_t* wide = columnSums_.data() + static_cast<std::size_t>(x) * 3;
        wide[0] += static_cast<std::uint32_t>(sum & lane);
        wide[1] += static_cast<std::uint32_t>((sum >> 21) & lane);
        wide[2] += static_cast<std::uint32_t>(sum >> 42);
      }
    }
    for (int qx = 0; qx < quadrantColumns; ++qx) {
      const int x0 = columnStart_[static_cast<std::size_t>(qx)], x1 = columnEnd_[static_cast<std::size_t>(qx)];
      std::uint64_t r = 0, g = 0, b = 0;
      for (int x = x0; x < x1; ++x) {
        r += columnSums_[static_cast<std::size_t>(x) * 3];
        g += columnSums_[static_cast<std::size_t>(x) * 3 + 1];
        b += columnSums_[static_cast<std::size_t>(x) * 3 + 2];
      }
      std::uint32_t* out = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
      // A quadrant of one pixel (a window as large as the picture) is that
      // pixel. Else the rounded mean in 32 bits, which the largest picture's
      // sums of 255 fit: a 64-bit division costs several times as much.
      const auto count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      if (count == 1) {
        out[0] = static_cast<std::uint32_t>(r);
        out[1] = static_cast<std::uint32_t>(g);
        out[2] = static_cast<std::uint32_t>(b);
        continue;
      }
      out[0] = (static_cast<std::uint32_t>(r) + count / 2) / count;
      out[1] = (static_cast<std::uint32_t>(g) + count / 2) / count;
      out[2] = (static_cast<std::uint32_t>(b) + count / 2) / count;
    }
  }
}

void BlockRenderer::updateCells() {
  const int quadrantColumns = 2 * columns_;
  for (int cy = 0; cy < rows_; ++cy) {
    for (int cx = 0; cx < columns_; ++cx) {
      // The quadrants in mask order: top left, top right, bottom left, bottom right.
      std::array<ChannelSums, 4> q;
      for (int i = 0; i < 4; ++i) {
        const int qx = 2 * cx + (i & 1), qy = 2 * cy + (i >> 1);
        const std::uint32_t* c = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
        q[static_cast<std::size_t>(i)] = {static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])};
      }
      const std::size_t at = static_cast<std::size_t>(cy * columns_ + cx);
      changed_[at] = previous_[at] != q;
      previous_[at] = q;
    }
  }
  // A cell whose quadrants did not change keeps its symbol, unless a
  // neighbour changed: whether a cell is dithered depends on them.
  const bool dithers = depth_ != ColourDepth::truecolor;
  for (int cy = 0; cy < rows_; ++cy) {
    for (int cx = 0; cx < columns_; ++cx) {
      const std::size_t at = static_cast<std::size_t>(cy * columns_ + cx);
      bool redo = changed_[at];
      for (int y = std::max(cy - 1, 0); dithers && !redo && y <= std::min(cy + 1, rows_ - 1); ++y) {
        for (int x = std::max(cx - 1, 0); !redo && x <= std::min(cx + 1, columns_ - 1); ++x) {
          redo = changed_[static_cast<std::size_t>(y * columns_ + x)];
        }
      }
      if (redo) cells_[at] = splitCell(previous_[at], dithers ? thresholdAt(cx, cy) : 0);
    }
  }
}

}  // namespace movirak::quickfli
