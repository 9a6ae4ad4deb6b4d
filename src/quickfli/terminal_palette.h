#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/rgb.h"

namespace movirak::quickfli {

// The palette index nearest to a colour among the 16 ANSI colours as xterm
// shows them by default.
std::uint8_t nearest16(int r, int g, int b);

// Ordered dithering: threshold (0 to 15) comes from the cell's place in a
// 4 x 4 Bayer matrix, so that a colour between two of the palette's shows as
// a pattern of both in their proportion, the same on every frame, instead of
// as bands. A colour the palette holds is kept as it is; a threshold below 0
// asks for the nearest colour, undithered, as a flat area wants.
int ditherThreshold(int x, int y);

// A palette index for a colour among xterm's 256 colours: its 6 x 6 x 6 cube
// and grey ramp, which every such terminal shares. The nearest is the one
// that looks nearest (in OKLab), and a colour is dithered only between two
// that look so alike that their pattern does not show: across the cube's
// wide steps a gradient gets flat bands, as it would in print, not a coarse
// checkerboard. Each colour's pair is worked out the first time it is asked
// for and kept.
class Palette256 {
 public:
  std::uint8_t dithered(int r, int g, int b, int threshold) {
    const Pair pair = pairOf(r, g, b);
    return threshold < 0 || pair.partner == pair.nearest ? pair.nearest : mixed(pair, r, g, b, threshold);
  }

  // The nearest colour and the one it is dithered with (itself where
  // none is alike enough, or the palette holds the colour), as indices.
  struct Pair {
    std::uint8_t nearest = 0, partner = 0;
  };
  Pair pairOf(int r, int g, int b);
  // Which of a pair of two colours a cell at threshold (0 to 15) shows.
  static std::uint8_t mixed(Pair pair, int r, int g, int b, int threshold);

 private:
  // The pairs are kept by 64 steps of each channel, even in how light they
  // look, so that the dark ones, where the eye tells more apart, are narrow.
  static constexpr int stepBits = 6;

  // Nearest 0 in the table until worked out.
  Pair pairFor(int r, int g, int b);
  Pair workOutPair(int r, int g, int b) const;
  // The tables below, on the first colour that needs a pair.
  void prepare();

  std::array<std::array<float, 3>, 240> lab_{};  // of indices 16 to 255, in OKLab
  // Each channel's value in steps, and the middle of each step.
  std::array<std::uint8_t, 256> stepOf_{};
  std::array<std::uint8_t, 1 << stepBits> middleOf_{};
  std::vector<Pair> pairs_;  // by the steps of the three channels; empty until prepared
};

// The same in the 16 ANSI colours, which lie unevenly: the nearest is mixed
// with the one whose line from it passes closest to the colour.
std::uint8_t dithered16(int r, int g, int b, int threshold);

// What an index shows, in the palettes above.
Rgb colourOf256(std::uint8_t index);
Rgb colourOf16(std::uint8_t index);

}  // namespace movirak::quickfli
