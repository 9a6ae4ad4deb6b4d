#include "quickfli/block_renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace movirak::quickfli {

namespace {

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
  changed_.assign(cells_.size(), false);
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
  // The furthest stray is that of the highest or the lowest quadrant,
  // channel by channel: kept in registers, not in an array.
  const int quadrantColumns = 2 * columns_;
  std::uint32_t highR = 0, highG = 0, highB = 0, lowR = 255, lowG = 255, lowB = 255;
  const int qx0 = std::max(2 * cx - 1, 0), qx1 = std::min(2 * cx + 2, quadrantColumns - 1);
  for (int qy = std::max(2 * cy - 1, 0); qy <= std::min(2 * cy + 2, 2 * rows_ - 1); ++qy) {
    const std::uint32_t* q = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx0) * 3;
    for (int qx = qx0; qx <= qx1; ++qx, q += 3) {
      highR = std::max(highR, q[0]);
      highG = std::max(highG, q[1]);
      highB = std::max(highB, q[2]);
      lowR = std::min(lowR, q[0]);
      lowG = std::min(lowG, q[1]);
      lowB = std::min(lowB, q[2]);
    }
  }
  const auto reach = [](int sum, std::uint32_t high, std::uint32_t low) {
    return std::max(4 * static_cast<int>(high) - sum, sum - 4 * static_cast<int>(low));
  };
  const int stray = std::max({reach(r, highR, lowR), reach(g, highG, lowG), reach(b, highB, lowB)});
  // Dithering pays only across a gradient: a flat area drawn in a pattern
  // looks like noise, and the two sides of an edge are each flat. Both get
  // their nearest colour. The sums are four times the colours.
  constexpr int flatUpTo = 1, edgeFrom = 4 * 32;
  return stray <= flatUpTo || stray >= edgeFrom ? -1 : ditherThreshold(cx, cy);
}

BlockCell BlockRenderer::splitCell(const std::array<ChannelSums, 4>& q, CellThreshold& threshold) {
  // One colour over the cell, as every cell of a picture shown larger than
  // it is may be: no split can do better.
  if (q[1] == q[0] && q[2] == q[0] && q[3] == q[0]) {
    BlockCell cell;
    cell.first = cell.second = colourOf(q[0].r, q[0].g, q[0].b, threshold);
    return cell;
  }
  // The split that leaves the least squared error around the two means is
  // the one whose parts' sums weigh most, |S1|^2/n1 + |S2|^2/n2; times 12 it
  // is a whole number for every n. Sums stay below 1021, so 32 bits hold it.
  // Each split is weighed in registers, the best kept without a branch.
  const int tr = q[0].r + q[1].r + q[2].r + q[3].r;
  const int tg = q[0].g + q[1].g + q[2].g + q[3].g;
  const int tb = q[0].b + q[1].b + q[2].b + q[3].b;
  int best = 3 * (tr * tr + tg * tg + tb * tb);
  unsigned bestMask = 15;
  // A part of n quadrants (the top-left one among them) with sums r, g, b.
  const auto weigh = [&](unsigned mask, int n, int r, int g, int b) {
    constexpr std::array<int, 4> twelfths = {0, 12, 6, 4};  // 12 / n
    const int outR = tr - r, outG = tg - g, outB = tb - b;
    const int score = twelfths[static_cast<std::size_t>(n)] * (r * r + g * g + b * b) +
                      twelfths[static_cast<std::size_t>(4 - n)] * (outR * outR + outG * outG + outB * outB);
    const bool better = score > best;
    best = better ? score : best;
    bestMask = better ? mask : bestMask;
  };
  const ChannelSums top{q[0].r + q[1].r, q[0].g + q[1].g, q[0].b + q[1].b};
  // In half blocks only the split into the top and the bottom half is tried.
  if (halves_) {
    weigh(3, 2, top.r, top.g, top.b);
  } else {
    const ChannelSums left{q[0].r + q[2].r, q[0].g + q[2].g, q[0].b + q[2].b};
    weigh(1, 1, q[0].r, q[0].g, q[0].b);
    weigh(3, 2, top.r, top.g, top.b);
    weigh(5, 2, left.r, left.g, left.b);
    weigh(7, 3, top.r + q[2].r, top.g + q[2].g, top.b + q[2].b);
    weigh(9, 2, q[0].r + q[3].r, q[0].g + q[3].g, q[0].b + q[3].b);
    weigh(11, 3, top.r + q[3].r, top.g + q[3].g, top.b + q[3].b);
    weigh(13, 3, left.r + q[3].r, left.g + q[3].g, left.b + q[3].b);
  }
  // Rounded means, each division by 1 to 4 a multiplication by a 16-bit
  // reciprocal: exact for sums this small.
  const auto mean = [](int sum, int count) {
    constexpr std::array<int, 5> half = {0, 0, 1, 1, 2};
    constexpr std::array<int, 5> reciprocal = {0, 65536, 32768, 21846, 16384};
    return ((sum + half[static_cast<std::size_t>(count)]) * reciprocal[static_cast<std::size_t>(count)]) >> 16;
  };
  BlockCell cell;
  if (bestMask == 15) {
    cell.first = cell.second = colourOf(mean(tr, 4), mean(tg, 4), mean(tb, 4), threshold);
    return cell;
  }
  // The part's sums from its mask, without a branch.
  ChannelSums in{};
  for (unsigned i = 0; i < 4; ++i) {
    const int take = static_cast<int>((bestMask >> i) & 1);
    in.r += take * q[i].r;
    in.g += take * q[i].g;
    in.b += take * q[i].b;
  }
  const int n = quadrantsIn(bestMask);
  cell.mask = static_cast<std::uint8_t>(bestMask);
  cell.first = colourOf(mean(in.r, n), mean(in.g, n), mean(in.b, n), threshold);
  cell.second = colourOf(mean(tr - in.r, 4 - n), mean(tg - in.g, 4 - n), mean(tb - in.b, 4 - n), threshold);
  // Two colours the terminal shows alike make one.
  if (cell.second == cell.first) cell.mask = 15;
  return cell;
}

bool BlockRenderer::fitTo(int width, int height) {
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  divide(width, 2 * columns_, columnStart_, columnEnd_);
  divide(height, 2 * rows_, rowStart_, rowEnd_);
  columnSums_.assign(static_cast<std::size_t>(width) * 3, 0);
  packedSums_.assign(static_cast<std::size_t>(width), 0);
  quadrants_.assign(static_cast<std::size_t>(4 * columns_ * rows_) * 3, 0);
  pixelSpans_.assign(static_cast<std::size_t>(height), {});
  quadrantSpans_.assign(static_cast<std::size_t>(2 * rows_), {});
  touchedSpans_.assign(static_cast<std::size_t>(rows_), {});
  changedSpans_.assign(static_cast<std::size_t>(rows_), {});
  return true;
}

void BlockRenderer::findChanges(const fli::Picture& picture, bool everything) {
  const std::size_t pixelBytes = fli::bytesPerPixel(picture.format);
  const std::size_t rowBytes = std::size_t{picture.width} * pixelBytes;
  const bool indexed = picture.format == fli::PixelFormat::indexed;
  // A new palette changes every pixel that shows it.
  everything = everything || picture.format != lastFormat_ || lastPixels_.size() != picture.pixels.size() ||
               (indexed && picture.palette != lastPalette_);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* now = picture.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    CellSpan& span = pixelSpans_[static_cast<std::size_t>(y)];
    if (everything) {
      span = {0, picture.width};
      continue;
    }
    std::uint8_t* last = lastPixels_.data() + static_cast<std::size_t>(y) * rowBytes;
    if (std::memcmp(now, last, rowBytes) == 0) {
      span = {};
      continue;
    }
    std::size_t first = 0, end = rowBytes;
    while (now[first] == last[first]) ++first;
    while (now[end - 1] == last[end - 1]) --end;
    span = {static_cast<int>(first / pixelBytes), static_cast<int>((end - 1) / pixelBytes + 1)};
    std::memcpy(last, now, rowBytes);
  }
  if (everything) {
    lastPixels_ = picture.pixels;
    lastPalette_ = picture.palette;
    lastFormat_ = picture.format;
  }
  // A quadrant changed where any pixel under it did.
  for (int qy = 0; qy < 2 * rows_; ++qy) {
    int from = picture.width, to = 0;
    for (int y = rowStart_[static_cast<std::size_t>(qy)]; y < rowEnd_[static_cast<std::size_t>(qy)]; ++y) {
      const CellSpan& pixels = pixelSpans_[static_cast<std::size_t>(y)];
      if (pixels.empty()) continue;
      from = std::min(from, pixels.from);
      to = std::max(to, pixels.to);
    }
    CellSpan& quadrants = quadrantSpans_[static_cast<std::size_t>(qy)];
    if (from >= to) {
      quadrants = {};
      continue;
    }
    // The first quadrant column that ends past from, up to the first that starts at to or later.
    quadrants.from = static_cast<int>(std::upper_bound(columnEnd_.begin(), columnEnd_.end(), from) - columnEnd_.begin());
    quadrants.to = static_cast<int>(std::lower_bound(columnStart_.begin(), columnStart_.end(), to) - columnStart_.begin());
  }
}

std::int32_t BlockRenderer::colourOf(int r, int g, int b, CellThreshold& threshold) {
  switch (depth_) {
    case ColourDepth::truecolor:
      return (r << 16) | (g << 8) | b;
    case ColourDepth::indexed256: {
      const Palette256::Pair pair = palette256_.pairOf(r, g, b);
      if (pair.partner == pair.nearest) return pair.nearest;
      const int cellThreshold = threshold.value();
      return cellThreshold < 0 ? pair.nearest : Palette256::mixed(pair, r, g, b, cellThreshold);
    }
    case ColourDepth::indexed16:
      return dithered16(r, g, b, threshold.value());
  }
  return 0;
}

const std::vector<BlockCell>& BlockRenderer::render(const fli::Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return cells_;
  findChanges(picture, fitTo(picture.width, picture.height));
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
    const CellSpan changed = quadrantSpans_[static_cast<std::size_t>(qy)];
    if (changed.empty()) continue;
    // A picture shown larger than it is: a quadrant row over the same
    // pixel rows as the one above is that one again (and so is its span).
    if (qy > 0 && rowStart_[static_cast<std::size_t>(qy)] == rowStart_[static_cast<std::size_t>(qy - 1)] &&
        rowEnd_[static_cast<std::size_t>(qy)] == rowEnd_[static_cast<std::size_t>(qy - 1)]) {
      const auto above = quadrants_.begin() + (static_cast<std::ptrdiff_t>(qy - 1) * quadrantColumns + changed.from) * 3;
      std::copy(above, above + (changed.to - changed.from) * 3, above + quadrantColumns * 3);
      continue;
    }
    // Sum the changed quadrants' pixels column by column, then the columns under each quadrant.
    const int xFrom = columnStart_[static_cast<std::size_t>(changed.from)];
    const int xTo = columnEnd_[static_cast<std::size_t>(changed.to - 1)];
    std::fill(columnSums_.begin() + xFrom * 3, columnSums_.begin() + xTo * 3, 0);
    const int y0 = rowStart_[static_cast<std::size_t>(qy)], y1 = rowEnd_[static_cast<std::size_t>(qy)];
    for (int from = y0; from < y1; from += rowsPerLane) {
      std::fill(packedSums_.begin() + xFrom, packedSums_.begin() + xTo, 0);
      for (int y = from; y < std::min(y1, from + rowsPerLane); ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * picture.width;
        std::uint64_t* sum = packedSums_.data();
        if (indexed) {
          const std::uint8_t* line = picture.pixels.data() + start;
          for (int x = xFrom; x < xTo; ++x) sum[x] += packed[line[x]];
        } else {
          for (int x = xFrom; x < xTo; ++x) sum[x] += pack(fli::colourAt(picture, start + static_cast<std::size_t>(x)));
        }
      }
      for (int x = xFrom; x < xTo; ++x) {
        const std::uint64_t sum = packedSums_[static_cast<std::size_t>(x)];
        std::uint32_t* wide = columnSums_.data() + static_cast<std::size_t>(x) * 3;
        wide[0] += static_cast<std::uint32_t>(sum & lane);
        wide[1] += static_cast<std::uint32_t>((sum >> 21) & lane);
        wide[2] += static_cast<std::uint32_t>(sum >> 42);
      }
    }
    for (int qx = changed.from; qx < changed.to; ++qx) {
      const int x0 = columnStart_[static_cast<std::size_t>(qx)], x1 = columnEnd_[static_cast<std::size_t>(qx)];
      std::uint32_t* out = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
      // Over the same pixels as the quadrant before it, it is that one again.
      if (qx > changed.from && x0 == columnStart_[static_cast<std::size_t>(qx - 1)] &&
          x1 == columnEnd_[static_cast<std::size_t>(qx - 1)]) {
        std::copy(out - 3, out, out);
        continue;
      }
      std::uint64_t r = 0, g = 0, b = 0;
      for (int x = x0; x < x1; ++x) {
        r += columnSums_[static_cast<std::size_t>(x) * 3];
        g += columnSums_[static_cast<std::size_t>(x) * 3 + 1];
        b += columnSums_[static_cast<std::size_t>(x) * 3 + 2];
      }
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
  // The cells over changed quadrants are compared with what they were.
  for (int cy = 0; cy < rows_; ++cy) {
    const CellSpan top = quadrantSpans_[static_cast<std::size_t>(2 * cy)];
    const CellSpan bottom = quadrantSpans_[static_cast<std::size_t>(2 * cy + 1)];
    CellSpan& touched = touchedSpans_[static_cast<std::size_t>(cy)];
    touched = {};
    if (top.empty() && bottom.empty()) continue;
    const int from = std::min(top.empty() ? quadrantColumns : top.from, bottom.empty() ? quadrantColumns : bottom.from);
    const int to = std::max(top.to, bottom.to);
    touched = {from / 2, (to + 1) / 2};
    for (int cx = touched.from; cx < touched.to; ++cx) {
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
  const int reach = dithers ? 1 : 0;
  for (int cy = 0; cy < rows_; ++cy) {
    CellSpan& redone = changedSpans_[static_cast<std::size_t>(cy)];
    redone = {columns_, 0};
    for (int y = std::max(cy - reach, 0); y <= std::min(cy + reach, rows_ - 1); ++y) {
      const CellSpan& touched = touchedSpans_[static_cast<std::size_t>(y)];
      if (touched.empty()) continue;
      redone.from = std::min(redone.from, std::max(touched.from - reach, 0));
      redone.to = std::max(redone.to, std::min(touched.to + reach, columns_));
    }
    if (redone.empty()) {
      redone = {};
      continue;
    }
    for (int cx = redone.from; cx < redone.to; ++cx) {
      const std::size_t at = static_cast<std::size_t>(cy * columns_ + cx);
      bool redo = changed_[at];
      for (int y = std::max(cy - reach, 0); !redo && y <= std::min(cy + reach, rows_ - 1); ++y) {
        for (int x = std::max(cx - reach, 0); !redo && x <= std::min(cx + reach, columns_ - 1); ++x) {
          redo = changed_[static_cast<std::size_t>(y * columns_ + x)];
        }
      }
      if (redo) {
        CellThreshold threshold(*this, cx, cy);
        cells_[at] = splitCell(previous_[at], threshold);
      }
    }
  }
  // Each flag is this render's alone.
  for (int cy = 0; cy < rows_; ++cy) {
    const CellSpan& touched = touchedSpans_[static_cast<std::size_t>(cy)];
    const auto row = changed_.begin() + cy * columns_;
    std::fill(row + touched.from, row + std::max(touched.from, touched.to), false);
  }
}

}  // namespace movirak::quickfli
