#include "quickfli/block_renderer.h"

#include <algorithm>
#include <array>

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
  // No quadrant is ever negative: every cell is worked out the first time.
  previous_.assign(cells_.size(), std::array<Colour, 4>{Colour{-1, -1, -1}, {}, {}, {}});
}

BlockCell BlockRenderer::splitCell(const std::array<Colour, 4>& q) const {
  // The split that leaves the least squared error around the two means is
  // the one whose parts' sums weigh most, |S1|^2/n1 + |S2|^2/n2; times 12 it
  // is a whole number for every n.
  const Colour total = q[0] + q[1] + q[2] + q[3];
  const auto weight = [](const Colour& c) { return c.r * c.r + c.g * c.g + c.b * c.b; };
  const std::array<Colour, 7> parts = {q[0],        q[0] + q[1],        q[0] + q[2], q[0] + q[1] + q[2],
                                       q[0] + q[3], q[0] + q[1] + q[3], q[0] + q[2] + q[3]};
  constexpr std::array<int, 7> sizes = {1, 2, 2, 3, 2, 3, 3};
  constexpr std::array<int, 4> scale = {0, 12, 6, 4};  // 12 / n
  std::int64_t best = 3 * std::int64_t{weight(total)};
  int bestSplit = -1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int n = sizes[i];
    const std::int64_t score = std::int64_t{scale[static_cast<std::size_t>(n)]} * weight(parts[i]) +
                               std::int64_t{scale[static_cast<std::size_t>(4 - n)]} * weight(total - parts[i]);
    if (score > best) {
      best = score;
      bestSplit = static_cast<int>(i);
    }
  }
  const auto mean = [](const Colour& sum, int count) {
    return Colour{(sum.r + count / 2) / count, (sum.g + count / 2) / count, (sum.b + count / 2) / count};
  };
  BlockCell cell;
  if (bestSplit < 0) {
    const Colour all = mean(total, 4);
    cell.first = cell.second = colourOf(all.r, all.g, all.b);
    return cell;
  }
  const auto split = static_cast<std::size_t>(bestSplit);
  const Colour in = mean(parts[split], sizes[split]), out = mean(total - parts[split], 4 - sizes[split]);
  cell.mask = splits[split];
  cell.first = colourOf(in.r, in.g, in.b);
  cell.second = colourOf(out.r, out.g, out.b);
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
  quadrants_.assign(static_cast<std::size_t>(4 * columns_ * rows_) * 3, 0);
}

std::int32_t BlockRenderer::colourOf(int r, int g, int b) const {
  switch (depth_) {
    case ColourDepth::truecolor:
      return (r << 16) | (g << 8) | b;
    case ColourDepth::indexed256:
      return nearest256(r, g, b);
    case ColourDepth::indexed16:
      return nearest16(r, g, b);
  }
  return 0;
}

const std::vector<BlockCell>& BlockRenderer::render(const fli::Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return cells_;
  fitTo(picture.width, picture.height);
  const int quadrantColumns = 2 * columns_;
  for (int qy = 0; qy < 2 * rows_; ++qy) {
    // Sum the quadrant row's pixels column by column, then the columns under each quadrant.
    std::fill(columnSums_.begin(), columnSums_.end(), 0);
    const int y0 = rowStart_[static_cast<std::size_t>(qy)], y1 = rowEnd_[static_cast<std::size_t>(qy)];
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* line = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
      std::uint32_t* sum = columnSums_.data();
      for (int x = 0; x < picture.width; ++x, sum += 3) {
        const fli::Rgb rgb = picture.palette[line[x]];
        sum[0] += rgb.r;
        sum[1] += rgb.g;
        sum[2] += rgb.b;
      }
    }
    for (int qx = 0; qx < quadrantColumns; ++qx) {
      const int x0 = columnStart_[static_cast<std::size_t>(qx)], x1 = columnEnd_[static_cast<std::size_t>(qx)];
      std::uint32_t r = 0, g = 0, b = 0;
      for (int x = x0; x < x1; ++x) {
        r += columnSums_[static_cast<std::size_t>(x) * 3];
        g += columnSums_[static_cast<std::size_t>(x) * 3 + 1];
        b += columnSums_[static_cast<std::size_t>(x) * 3 + 2];
      }
      const auto count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      std::uint32_t* out = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
      out[0] = (r + count / 2) / count;
      out[1] = (g + count / 2) / count;
      out[2] = (b + count / 2) / count;
    }
  }

  for (int cy = 0; cy < rows_; ++cy) {
    for (int cx = 0; cx < columns_; ++cx) {
      // The quadrants in mask order: top left, top right, bottom left, bottom right.
      std::array<Colour, 4> q;
      for (int i = 0; i < 4; ++i) {
        const int qx = 2 * cx + (i & 1), qy = 2 * cy + (i >> 1);
        const std::uint32_t* c = quadrants_.data() + (static_cast<std::size_t>(qy) * quadrantColumns + qx) * 3;
        q[static_cast<std::size_t>(i)] = {static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])};
      }
      const std::size_t at = static_cast<std::size_t>(cy * columns_ + cx);
      // A cell whose quadrants did not change keeps its symbol.
      if (previous_[at] == q) continue;
      previous_[at] = q;
      cells_[at] = splitCell(q);
    }
  }
  return cells_;
}

}  // namespace movirak::quickfli
