/*
 * Computes four animations pixel by pixel from formulas. Each function fills one working picture
 * and appends a copy of it per frame, so frames stay independent while the picture is reused. The
 * colour cycle draws its pixels once and changes only the palette; the other three set the palette
 * once and redraw the pixels for each frame.
 */
#include "demo/animations.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace movirak::demo {

namespace {

constexpr double pi = 3.14159265358979323846;

fli::Picture blank(std::uint16_t width, std::uint16_t height) {
  fli::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(std::size_t{width} * height, 0);
  return picture;
}

// Clamping comes before the narrowing cast, so 263 gives 255 instead of wrapping to 7.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Rounds to what six bits keep, so an FLI shows exactly these colours.
fli::Rgb sixBit(double r, double g, double b) {
  const auto six = [](double v) { return fli::expandSixBits(static_cast<std::uint8_t>(clampByte(v) >> 2)); };
  return {six(r), six(g), six(b)};
}

// Red, green and blue follow the same sine a third of a turn apart, and a phase one full turn on
// gives the same colour.
fli::Rgb rainbow(double phase) {
  return sixBit(127.5 + 127.5 * std::sin(phase), 127.5 + 127.5 * std::sin(phase + 2 * pi / 3),
                127.5 + 127.5 * std::sin(phase + 4 * pi / 3));
}

}  // namespace

std::vector<fli::Picture> colourCycle() {
  fli::Picture picture = blank(320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double dx = (x - 160) * 0.75, dy = y - 100;  // 4:3 pixels: round on screen
      const double angle = std::atan2(dy, dx), radius = std::sqrt(dx * dx + dy * dy);
      // The remainder is taken before 1 is added, so indices run from 1 to 255 and entry 0 stays
      // out of the cycle. The radius term shifts the index by 1.5 per unit of distance, which
      // bends the spokes into a spiral.
      picture.pixels[static_cast<std::size_t>(y * 320 + x)] =
          // One turn spans the 255 cycling colours exactly, so the swirl has no seam.
          static_cast<std::uint8_t>(1 + static_cast<int>((angle + pi) / (2 * pi) * 255 + radius * 1.5) % 255);
    }
  }
  std::vector<fli::Picture> frames;
  for (int f = 0; f < 36; ++f) {
    // Each frame moves the colours by seven entries: in frame 1, entry 1 has the colour that entry
    // 8 had in frame 0.
    for (int i = 1; i < 256; ++i) picture.palette[static_cast<std::size_t>(i)] = rainbow((i + f * 7) * 2 * pi / 255);
    frames.push_back(picture);
  }
  return frames;
}

std::vector<fli::Picture> bouncingBall() {
  std::vector<fli::Picture> frames;
  fli::Picture picture = blank(320, 200);
  picture.palette[0] = sixBit(20, 20, 60);
  picture.palette[1] = sixBit(40, 40, 110);
  picture.palette[2] = sixBit(250, 80, 40);
  picture.palette[3] = sixBit(255, 220, 180);
  picture.palette[4] = sixBit(10, 10, 30);
  for (int f = 0; f < 40; ++f) {
    const double t = f / 40.0;
    // The centre runs from 40 to 280 and back at constant speed, passing 160 at a quarter of the
    // sequence.
    const double cx = 40 + 240 * (t < 0.5 ? 2 * t : 2 - 2 * t);
    // The absolute value folds the sine into two bounces: cy is 170 at the start, 40 at a quarter
    // and 170 again at half.
    const double cy = 170 - 130 * std::abs(std::sin(t * 2 * pi));
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const double dx = (x - cx) * 0.833, dy = y - cy;
        const double d = dx * dx + dy * dy;
        std::uint8_t colour = ((x / 20 + y / 20) % 2) ? 1 : 0;
        // The shadow's half-width grows with the ball's height, from 13.75 pixels at cy 170 to 30
        // at cy 40.
        if (y > 185 && std::abs(x - cx) < 30 - (cy - 40) / 8) colour = 4;  // the shadow
        // The ball is tested last because at its lowest it reaches into the shadow's rows and must
        // cover them. Its highlight is the upper left part within 18 units of the centre.
        if (d < 22 * 22) colour = (dx < -6 && dy < -6 && d < 9 * 9 * 4) ? 3 : 2;
        picture.pixels[static_cast<std::size_t>(y * 320 + x)] = colour;
      }
    }
    frames.push_back(picture);
  }
  return frames;
}

std::vector<fli::Picture> starfield() {
  // The fixed seed repeats the same stars on each run with the same standard library.
  std::mt19937 random(1987);
  std::uniform_real_distribution<double> spread(-1.0, 1.0), depth(0.05, 1.0);
  struct Star {
    double x, y, z;
  };
  std::vector<Star> stars(300);
  for (Star& s : stars) s = {spread(random), spread(random), depth(random)};
  fli::Picture picture = blank(320, 200);
  for (int i = 0; i < 16; ++i) {
    const double v = 255.0 * i / 15;
    // Blue is raised by 40, so entry 0, the background, is a dark blue and entry 15 is white.
    picture.palette[static_cast<std::size_t>(i)] = {clampByte(v), clampByte(v), clampByte(std::min(255.0, v + 40))};
  }
  std::vector<fli::Picture> frames;
  for (int f = 0; f < 48; ++f) {
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
    for (Star& s : stars) {
      s.z -= 0.02;
      // Restarting at this depth keeps the divisor below from nearing zero. The braces fix the
      // order of the random draws: x, then y.
      if (s.z <= 0.05) s = {spread(random), spread(random), 1.0};
      // Dividing by depth drives stars outwards: an s.x of 0.5 lands at column 240 when z is 1,
      // and at 320, off the screen, when z is 0.5.
      const int x = static_cast<int>(160 + s.x / s.z * 160), y = static_cast<int>(100 + s.y / s.z * 100);
      // The last column is left out so that the second pixel of a near star stays in its row. A
      // star off the screen is only skipped and keeps approaching until it restarts.
      if (x < 0 || x >= 319 || y < 0 || y >= 199) continue;
      const auto brightness = static_cast<std::uint8_t>(std::clamp(15.0 * (1.0 - s.z) + 3, 1.0, 15.0));
      picture.pixels[static_cast<std::size_t>(y * 320 + x)] = brightness;
      if (s.z < 0.4) picture.pixels[static_cast<std::size_t>(y * 320 + x + 1)] = brightness;
    }
    frames.push_back(picture);
  }
  return frames;
}

std::vector<fli::Picture> plasma() {
  fli::Picture picture = blank(160, 100);
  for (int i = 0; i < 256; ++i) {
    const double p = i * 2 * pi / 256;
    picture.palette[static_cast<std::size_t>(i)] = {clampByte(128 + 127 * std::sin(p)), clampByte(128 + 127 * std::sin(p + 2)),
                                                    clampByte(128 + 127 * std::cos(p * 2))};
  }
  std::vector<fli::Picture> frames;
  for (int f = 0; f < 32; ++f) {
    // The 32 frames cover one full turn and t enters each sine with a whole factor, so the last
    // frame leads back into the first.
    const double t = f * 2 * pi / 32;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 160; ++x) {
        const double v = std::sin(x / 16.0 + t) + std::sin(y / 11.0 - t) + std::sin((x + y) / 23.0 + 2 * t) +
                         std::sin(std::sqrt((x - 80.0) * (x - 80.0) + (y - 50.0) * (y - 50.0)) / 9.0 - t);
        // Four sines sum to between -4 and 4, which maps to 0 to 256. The mask turns 256 into 0,
        // unnoticed because the palette is periodic too.
        picture.pixels[static_cast<std::size_t>(y * 160 + x)] = static_cast<std::uint8_t>(static_cast<int>((v + 4) * 32) & 0xff);
      }
    }
    frames.push_back(picture);
  }
  return frames;
}

}  // namespace movirak::demo
