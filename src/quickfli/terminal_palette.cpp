#include "quickfli/terminal_palette.h"

#include <algorithm>
#include <array>

namespace movirak::quickfli {

namespace {

constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

int nearestCubeStep(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  return std::min(5, (v - 35) / 40);
}

int distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

struct Rgb {
  int r, g, b;
};
constexpr std::array<Rgb, 16> ansiColours = {{
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238},    {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0},    {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

}  // namespace

std::uint8_t nearest256(int r, int g, int b) {
  const int cr = nearestCubeStep(r), cg = nearestCubeStep(g), cb = nearestCubeStep(b);
  const int cubeDistance = distance(r, g, b, cubeLevels[cr], cubeLevels[cg], cubeLevels[cb]);
  // The grey ramp: 8, 18, ..., 238.
  const int grey = std::clamp((r + g + b) / 3 - 3, 0, 239) / 10;
  const int greyValue = 8 + 10 * std::min(grey, 23);
  if (distance(r, g, b, greyValue, greyValue, greyValue) < cubeDistance) {
    return static_cast<std::uint8_t>(232 + std::min(grey, 23));
  }
  return static_cast<std::uint8_t>(16 + 36 * cr + 6 * cg + cb);
}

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

}  // namespace movirak::quickfli
