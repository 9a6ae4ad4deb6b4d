#include "quickfli/terminal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// A channel's light, as the screen gives it.
float linear(std::uint8_t value) {
  const float v = static_cast<float>(value) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// What each of the 256 indices shows: the 16, the cube, the grey ramp.
constexpr std::array<Rgb, 256> colours256 = [] {
  std::array<Rgb, 256> colours{};
  for (std::size_t i = 0; i < 16; ++i) colours[i] = ansiColours[i];
  for (std::size_t i = 0; i < 216; ++i) {
    const auto level = [](std::size_t step) { return static_cast<std::uint8_t>(cubeLevels[step]); };
    colours[16 + i] = {level(i / 36), level(i / 6 % 6), level(i % 6)};
  }
  for (std::size_t i = 0; i < 24; ++i) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * i);
    colours[232 + i] = {v, v, v};
  }
  return colours;
}();

// Per value, its step among the cube's levels, or -1 where it is none of them.
constexpr std::array<std::int8_t, 256> cubeStepOf = [] {
  std::array<std::int8_t, 256> steps{};
  steps.fill(-1);
  for (std::size_t i = 0; i < cubeLevels.size(); ++i) steps[static_cast<std::size_t>(cubeLevels[i])] = static_cast<std::int8_t>(i);
  return steps;
}();

// Björn Ottosson's OKLab, in which the distance between two colours
// follows how different they look.
std::array<float, 3> okLab(Rgb rgb) {
  const float r = linear(rgb.r), g = linear(rgb.g), b = linear(rgb.b);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float squaredDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// Two colours this far apart or less make a pattern, over cells as large as
// a terminal's, that the eye takes for their mix: about the grey ramp's
// steps and the cube's upper ones, never its first, from 0 to 95.
constexpr float alikeUpTo = 0.09f;
// A colour further than this from the line between the two is not their mix
// but another hue (navy beside two greys): it is drawn flat in its nearest.
constexpr float mixedUpTo = 0.03f;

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

void Palette256::prepare() {
  for (std::size_t i = 0; i < lab_.size(); ++i) lab_[i] = okLab(colourOf256(static_cast<std::uint8_t>(16 + i)));
  std::array<int, 1 << stepBits> lowest, highest;
  lowest.fill(255);
  highest.fill(0);
  for (int v = 0; v < 256; ++v) {
    const float lightness = std::cbrt(linear(static_cast<std::uint8_t>(v)));
    const int step = std::min(static_cast<int>(lightness * (1 << stepBits)), (1 << stepBits) - 1);
    stepOf_[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(step);
    lowest[static_cast<std::size_t>(step)] = std::min(lowest[static_cast<std::size_t>(step)], v);
    highest[static_cast<std::size_t>(step)] = std::max(highest[static_cast<std::size_t>(step)], v);
  }
  for (std::size_t step = 0; step < middleOf_.size(); ++step) {
    middleOf_[step] = static_cast<std::uint8_t>((lowest[step] + highest[step] + 1) / 2);
  }
  pairs_.assign(std::size_t{1} << (3 * stepBits), Pair{});
}

Palette256::Pair Palette256::workOutPair(int r, int g, int b) const {
  const std::array<float, 3> colour = okLab(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                static_cast<std::uint8_t>(b)});
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < lab_.size(); ++i) {
    if (squaredDistance(colour, lab_[i]) < squaredDistance(colour, lab_[nearest])) nearest = i;
  }
  // The partner is the colour, alike enough to the nearest, whose mix with
  // it comes closest to the colour: on the line between the two, past neither.
  const std::array<float, 3>& n = lab_[nearest];
  const std::array<float, 3> offset = {colour[0] - n[0], colour[1] - n[1], colour[2] - n[2]};
  const float offsetLength = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
  std::size_t partner = nearest;
  float bestResidual = mixedUpTo * mixedUpTo;
  for (std::size_t i = 0; i < lab_.size(); ++i) {
    const std::array<float, 3> d = {lab_[i][0] - n[0], lab_[i][1] - n[1], lab_[i][2] - n[2]};
    const float length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float along = offset[0] * d[0] + offset[1] * d[1] + offset[2] * d[2];
    if (length > alikeUpTo * alikeUpTo || along <= 0 || along >= length) continue;
    const float residual = offsetLength - along * along / length;
    if (residual < bestResidual) {
      bestResidual = residual;
      partner = i;
    }
  }
  return {static_cast<std::uint8_t>(16 + nearest), static_cast<std::uint8_t>(16 + partner)};
}

Palette256::Pair Palette256::pairFor(int r, int g, int b) {
  if (pairs_.empty()) prepare();
  const std::size_t sr = stepOf_[static_cast<std::size_t>(r)], sg = stepOf_[static_cast<std::size_t>(g)],
                    sb = stepOf_[static_cast<std::size_t>(b)];
  Pair& pair = pairs_[sr << (2 * stepBits) | sg << stepBits | sb];
  // Worked out for the middle of the colours that share the steps.
  if (pair.nearest == 0) pair = workOutPair(middleOf_[sr], middleOf_[sg], middleOf_[sb]);
  return pair;
}

Palette256::Pair Palette256::pairOf(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  // A colour the palette holds, exactly: the pairs are worked out for the
  // middle of a step, which may lie nearer the one a few values off.
  const int cr = cubeStepOf[static_cast<std::size_t>(r)], cg = cubeStepOf[static_cast<std::size_t>(g)],
            cb = cubeStepOf[static_cast<std::size_t>(b)];
  if ((cr | cg | cb) >= 0) {
    const auto index = static_cast<std::uint8_t>(16 + 36 * cr + 6 * cg + cb);
    return {index, index};
  }
  if (r == g && g == b && r >= 8 && r <= 238 && (r - 8) % 10 == 0) {
    const auto index = static_cast<std::uint8_t>(232 + (r - 8) / 10);
    return {index, index};
  }
  return pairFor(r, g, b);
}

std::uint8_t Palette256::mixed(Pair pair, int r, int g, int b, int threshold) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  // The share of the way from the nearest to the partner, in the colours
  // the terminal mixes.
  const Rgb n = colourOf256(pair.nearest), p = colourOf256(pair.partner);
  const int dr = p.r - n.r, dg = p.g - n.g, db = p.b - n.b;
  const int length = dr * dr + dg * dg + db * db;
  const int along = (r - n.r) * dr + (g - n.g) * dg + (b - n.b) * db;
  return along * 32 > (2 * threshold + 1) * length ? pair.partner : pair.nearest;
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

Rgb colourOf256(std::uint8_t index) { return colours256[index]; }

Rgb colourOf16(std::uint8_t index) { return ansiColours[index & 15]; }

}  // namespace movirak::quickfli
