#include "quickfli/terminal_palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace movirak::quickfli {

namespace {

constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

int distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

constexpr std::array<Rgb, 16> ansiColours = {{
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238},    {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0},    {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

constexpr std::array<std::array<int, 4>, 4> bayer = {{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Between two neighbouring levels, the upper one where the value's share of
// the way up passes the threshold.
bool takesUpper(int value, int lower, int upper, int threshold) {
  return (value - lower) * 32 > (2 * threshold + 1) * (upper - lower);
}


// Every grey the 256 colours hold, the cube's and the ramp's, by level.
struct Grey {
  int level;
  std::uint8_t index;
};
constexpr std::array<Grey, 30> greys = [] {
  std::array<Grey, 30> all{};
  std::size_t n = 0;
  for (int i = 0; i < 6; ++i) all[n++] = {cubeLevels[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(16 + 43 * i)};
  for (int i = 0; i < 24; ++i) all[n++] = {8 + 10 * i, static_cast<std::uint8_t>(232 + i)};
  for (std::size_t i = 1; i < all.size(); ++i) {
    for (std::size_t j = i; j > 0 && all[j - 1].level > all[j].level; --j) std::swap(all[j - 1], all[j]);
  }
  return all;
}();

// Per value 0..255: the nearest of the cube's levels (the lower on a tie)
// and the level at or below it; the nearest grey (the first on a tie) and
// the grey at or below it.
struct NearestTables {
  std::array<std::uint8_t, 256> cubeStep{}, cubeStepBelow{}, grey{}, greyBelow{};
};
constexpr NearestTables nearestTables = [] {
  const auto apart = [](int a, int b) { return a < b ? b - a : a - b; };
  NearestTables tables;
  for (int v = 0; v < 256; ++v) {
    const auto at = static_cast<std::size_t>(v);
    std::size_t step = 0, below = 0;
    for (std::size_t i = 1; i < cubeLevels.size(); ++i) {
      if (apart(cubeLevels[i], v) < apart(cubeLevels[step], v)) step = i;
      if (cubeLevels[i] <= v) below = i;
    }
    tables.cubeStep[at] = static_cast<std::uint8_t>(step);
    tables.cubeStepBelow[at] = static_cast<std::uint8_t>(below);
    std::size_t grey = 0, greyBelow = 0;
    for (std::size_t i = 1; i < greys.size(); ++i) {
      if (apart(greys[i].level, v) < apart(greys[grey].level, v)) grey = i;
      if (greys[i].level <= v) greyBelow = i;
    }
    tables.grey[at] = static_cast<std::uint8_t>(grey);
    tables.greyBelow[at] = static_cast<std::uint8_t>(greyBelow);
  }
  return tables;
}();

int ditheredCubeStep(int v, int threshold) {
  v = std::clamp(v, 0, 255);
  const int step = nearestTables.cubeStepBelow[static_cast<std::size_t>(v)];
  if (step == 5) return 5;
  return takesUpper(v, cubeLevels[static_cast<std::size_t>(step)], cubeLevels[static_cast<std::size_t>(step + 1)],
                    threshold)
             ? step + 1
             : step;
}

}  // namespace

std::uint8_t nearest16(int r, int g, int b) {
  int best = 0;
  int bestDistance = distance(r, g, b, ansiColours[0].r, ansiColours[0].g, ansiColours[0].b);
  for (int i = 1; i < 16; ++i) {
    const int d = distance(r, g, b, ansiColours[i].r, ansiColours[i].g, ansiColours[i].b);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

int ditherThreshold(int x, int y) { return bayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)]; }

// The nearest of the 256 colours every such terminal shares: the nearest
// point of the cube, channel by channel, or the nearest of all the greys.
std::uint8_t nearest256(int r, int g, int b) {
  const auto step = [](int v) { return nearestTables.cubeStep[static_cast<std::size_t>(v & 0xff)]; };
  const int sr = step(r), sg = step(g), sb = step(b);
  const auto level = [](int s) { return cubeLevels[static_cast<std::size_t>(s)]; };
  const int cube = distance(r, g, b, level(sr), level(sg), level(sb));
  const Grey& grey = greys[nearestTables.grey[static_cast<std::size_t>((r + g + b) / 3 & 0xff)]];
  if (distance(r, g, b, grey.level, grey.level, grey.level) < cube) return grey.index;
  return static_cast<std::uint8_t>(16 + 36 * sr + 6 * sg + sb);
}

std::uint8_t dithered256(int r, int g, int b, int threshold) {
  if (threshold < 0) return nearest256(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
  // Near grey, dithered along the greys, which lie closer than the cube's
  // levels; a colour further from grey keeps its hue through the cube.
  if (std::max({r, g, b}) - std::min({r, g, b}) <= 12) {
    const int v = std::clamp((r + g + b) / 3, 0, 255);
    std::size_t i = nearestTables.greyBelow[static_cast<std::size_t>(v)];
    if (i + 1 < greys.size() && takesUpper(v, greys[i].level, greys[i + 1].level, threshold)) ++i;
    return greys[i].index;
  }
  return static_cast<std::uint8_t>(16 + 36 * ditheredCubeStep(r, threshold) + 6 * ditheredCubeStep(g, threshold) +
                                   ditheredCubeStep(b, threshold));
}

std::uint8_t dithered16(int r, int g, int b, int threshold) {
  if (threshold < 0) return nearest16(r, g, b);
  // The 16 colours lie unevenly: the nearest is mixed with the one whose
  // line from it passes closest to the colour, in the share along that line.
  const std::uint8_t nearest = nearest16(r, g, b);
  const Rgb& n = ansiColours[nearest];
  int best = -1;
  long bestResidual = 0, bestAlong = 0, bestLength = 1;
  for (int i = 0; i < 16; ++i) {
    const Rgb& o = ansiColours[static_cast<std::size_t>(i)];
    const long dr = o.r - n.r, dg = o.g - n.g, db = o.b - n.b;
    const long length = dr * dr + dg * dg + db * db;
    const long along = (r - n.r) * dr + (g - n.g) * dg + (b - n.b) * db;
    if (length == 0 || along <= 0 || along >= length) continue;
    // The colour's offset from the line, times the line's squared length;
    // divided back out, the squared distance from the line.
    const long er = (r - n.r) * length - along * dr, eg = (g - n.g) * length - along * dg,
               eb = (b - n.b) * length - along * db;
    const long residual = (er * er + eg * eg + eb * eb) / length / length;
    if (best < 0 || residual < bestResidual) {
      best = i;
      bestResidual = residual;
      bestAlong = along;
      bestLength = length;
    }
  }
  if (best >= 0 && bestAlong * 32 > (2 * threshold + 1) * bestLength) return static_cast<std::uint8_t>(best);
  return nearest;
}

Rgb colourOf256(std::uint8_t index) {
  if (index < 16) return ansiColours[index];
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  const int cube = index - 16;
  const auto level = [](int step) { return static_cast<std::uint8_t>(cubeLevels[static_cast<std::size_t>(step)]); };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

Rgb colourOf16(std::uint8_t index) { return ansiColours[index & 15]; }

}  // namespace movirak::quickfli
