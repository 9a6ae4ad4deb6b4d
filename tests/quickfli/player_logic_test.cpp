#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "demo/animations.h"
#include "quickfli/file_resolution.h"
#include "quickfli/frame_schedule.h"
#include "quickfli/picture_fit.h"
#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"
#include "quickfli/animation_file.h"
#include "quickfli/block_renderer.h"
#include "quickfli/kitty_renderer.h"
#include "quickfli/symbol_painter.h"
#include "quickfli/symbol_renderer.h"
#include "quickfli/terminal_palette.h"
#include "support/emulated_terminal.h"
#include "support/temp_dir.h"

namespace movirak::quickfli {
namespace {

TEST(ResolveName, ExactThenExtensionInAnyCaseThenTheOneCaseInsensitiveMatch) {
  using Names = std::vector<std::string>;
  const struct {
    std::string requested;
    Names names;
    std::optional<std::string> found;
  } cases[] = {
      {"DRAGON.FLI", {"DRAGON.FLI", "dragon.fli"}, "DRAGON.FLI"},
      {"dragon.FLI", {"DRAGON.FLI", "dragon.fli"}, "dragon.fli"},
      {"dragon.FLI", {"DRAGON.FLI", "dragon.Fli"}, "dragon.Fli"},
      {"MiXed.FLI", {"mixed.fli"}, "mixed.fli"},
      {"MIXED.FLI", {"mixed.fli", "Mixed.fli"}, std::nullopt},  // two fit: none is chosen
      {"A.FLI", {"B.FLI"}, std::nullopt},
      {".FLI", {"x.fli"}, std::nullopt},
      {"NOEXT", {"noext"}, "noext"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveName(c.requested, c.names), c.found) << c.requested;
}

TEST(FitPicture, KeepsTheShapeCentredInTheTerminal) {
  constexpr double pc = 4.0 / 3.0;
  const struct {
    int width, height;
    double shape;
    int columns, rows;
    CellArea area;
  } cases[] = {
      {320, 200, pc, 80, 25, {67, 25, 7, 1}},   // 4:3 with cells twice as tall as wide
      {320, 200, pc, 200, 60, {160, 60, 21, 1}},
      {320, 200, pc, 80, 100, {80, 30, 1, 36}},
      {160, 100, 1.6, 80, 25, {80, 25, 1, 1}},  // square pixels: 8:5
      {160, 100, pc, 80, 25, {67, 25, 7, 1}},
      {100, 100, 1.0, 80, 25, {50, 25, 16, 1}},
      {1, 1000, 0.001, 80, 25, {1, 25, 40, 1}},
      {320, 200, pc, 1, 1, {1, 1, 1, 1}},
      // Never more than a cell a pixel, centred in a window however large.
      {320, 200, pc, 10000, 10000, {320, 120, 4841, 4941}},
      {33, 21, 33.0 / 21, 80, 25, {33, 11, 24, 8}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitPicture(c.width, c.height, c.shape, c.columns, c.rows), c.area)
        << c.width << "x" << c.height << " in " << c.columns << "x" << c.rows;
  }
  // Cells of the terminal's own shape: xterm's 6 x 13 pixels are taller
  // than two to one, so the picture takes more columns for its rows.
  EXPECT_EQ(fitPicture(320, 200, pc, 80, 25, 13.0 / 6.0), (CellArea{72, 25, 5, 1}));
  EXPECT_EQ(fitPicture(320, 200, pc, 80, 25, 1.0), (CellArea{33, 25, 24, 1}));
  EXPECT_EQ(fitPicture(320, 200, pc, 80, 25, 0.0), fitPicture(320, 200, pc, 80, 25)) << "an impossible shape is not taken";
}

TEST(FrameSchedule, DeadlinesAreExactAndLateFramesAreDropped) {
  using namespace std::chrono;
  const auto start = FrameSchedule::Clock::time_point{} + seconds(100);
  const fli::FrameTime fliFrame = duration<int, std::ratio<1, 70>>(5);
  FrameSchedule schedule(start);
  // A day of 5/70 s frames: due exactly on the nanosecond, no drift.
  constexpr long frames = 24L * 3600 * 14;
  for (long i = 0; i < frames; ++i) schedule.advance(fliFrame);
  EXPECT_EQ(schedule.due(), start + hours(24));
  FrameSchedule flc(start);
  for (int i = 0; i < 3; ++i) flc.advance(milliseconds(33));
  EXPECT_EQ(flc.due(), start + milliseconds(99));

  FrameSchedule fresh(start);
  fresh.advance(fliFrame);
  EXPECT_EQ(fresh.due(), start + nanoseconds(71428571));
  EXPECT_FALSE(fresh.late(start + milliseconds(142), fliFrame));
  EXPECT_TRUE(fresh.late(start + milliseconds(143), fliFrame));
  fresh.restart(start + seconds(5));
  EXPECT_EQ(fresh.due(), start + seconds(5));
}

TEST(FrameSchedule, SpeedScalesThePassExactly) {
  using namespace std::chrono;
  const auto start = FrameSchedule::Clock::time_point{} + seconds(100);
  const fli::FrameTime fliFrame = duration<int, std::ratio<1, 70>>(5);
  const struct {
    double speed;
    nanoseconds day;
  } cases[] = {{2.0, hours(12)}, {0.5, hours(48)}, {4.0, hours(6)}, {1.5, nanoseconds(57600000000000)}};
  for (const auto& c : cases) {
    FrameSchedule schedule(start, c.speed);
    constexpr long frames = 24L * 3600 * 14;
    for (long i = 0; i < frames; ++i) schedule.advance(fliFrame);
    EXPECT_EQ(schedule.due(), start + c.day) << c.speed;
  }
  FrameSchedule fast(start, 2.0);
  fast.advance(milliseconds(100));
  EXPECT_EQ(fast.due(), start + milliseconds(50));
  EXPECT_FALSE(fast.late(start + milliseconds(99), milliseconds(100)));
  EXPECT_TRUE(fast.late(start + milliseconds(100), milliseconds(100)));
}

// A 64 x 40 picture of one colour.
fli::Picture flatPicture(fli::Rgb rgb) {
  fli::Picture flat;
  flat.width = 64;
  flat.height = 40;
  flat.pixels.assign(64 * 40, 7);
  flat.palette[7] = rgb;
  return flat;
}

// A flat area is drawn flat in fewer colours, in its nearest colour, even
// where the palette lacks it: a pattern there is only noise to the eye.
TEST(BlockRenderer, FlatColoursTheTerminalLacksAreDrawnFlat) {
  for (const ColourDepth depth : {ColourDepth::indexed256, ColourDepth::indexed16}) {
    for (const fli::Rgb rgb : {fli::Rgb{20, 20, 60}, fli::Rgb{127, 236, 16}, fli::Rgb{240, 240, 245}}) {
      BlockRenderer renderer(depth);
      renderer.place(16, 5);
      const auto& cells = renderer.render(flatPicture(rgb));
      for (const BlockCell& cell : cells) ASSERT_EQ(cell, cells.front()) << int(rgb.r) << " " << int(rgb.g) << " " << int(rgb.b);
      EXPECT_EQ(cells.front().mask, 15);
    }
  }
  // The demo's bouncing ball: its tiled field, away from the ball, in two colours.
  const fli::Picture first = demo::bouncingBall().front();
  BlockRenderer renderer(ColourDepth::indexed256);
  renderer.place(80, 25);
  const auto& cells = renderer.render(first);
  std::set<std::int32_t> field;
  for (std::size_t at = 0; at < 80 * 2; ++at) field.insert({cells[at].first, cells[at].second});
  EXPECT_EQ(field.size(), 2u) << "the two tiles' colours, and nothing between them";
}

// The status line's rate is the one drawn over the last second: the file's
// own until two frames are drawn, lower where frames are dropped.
TEST(DrawnRate, FramesDrawnOverTheLastSecond) {
  using namespace std::chrono;
  const auto start = DrawnRate::Clock::time_point{} + seconds(100);
  DrawnRate rate;
  EXPECT_EQ(rate.perSecond(70.0), 70.0);
  rate.drawn(start);
  EXPECT_EQ(rate.perSecond(70.0), 70.0);
  // At 2,000 frames a second asked for, one drawn every 10 ms.
  for (int i = 1; i <= 300; ++i) rate.drawn(start + milliseconds(10 * i));
  EXPECT_NEAR(rate.perSecond(2000.0), 100.0, 0.5);
  // A slower stretch: only the last second counts.
  for (int i = 1; i <= 30; ++i) rate.drawn(start + seconds(3) + milliseconds(100 * i));
  EXPECT_NEAR(rate.perSecond(2000.0), 10.0, 0.5);
  rate.restart();
  EXPECT_EQ(rate.perSecond(23.3), 23.3);
}

// The status line sets its own colours: the next frame sets every one it needs again.
TEST(SymbolPainter, ColoursForgottenAreSetAgain) {
  SymbolPainter painter(ColourDepth::truecolor);
  painter.place(2, 1, 1, 1);
  std::vector<BlockCell> cells(2, BlockCell{3, 0x102030, 0xA0B0C0});
  ASSERT_NE(std::string(painter.paint(cells)).find("48;2;160;176;192"), std::string::npos);
  cells[1] = BlockCell{3, 0x102031, 0xA0B0C0};
  EXPECT_EQ(std::string(painter.paint(cells)).find("48;2;"), std::string::npos) << "the background is set already";
  painter.forgetColours();
  cells[0] = BlockCell{3, 0x102032, 0xA0B0C0};
  EXPECT_NE(std::string(painter.paint(cells)).find("48;2;160;176;192"), std::string::npos);
}

TEST(SymbolPainter, WritesOnlyTheCellsThatChangeAndShowsThemExactly) {
  SymbolPainter painter(ColourDepth::truecolor);
  painter.place(10, 4, 5, 3);
  std::vector<BlockCell> cells(40, BlockCell{3, 0x102030, 0xA0B0C0});  // the top half
  testing::EmulatedTerminal terminal(10, 20);
  terminal.feed(painter.paint(cells));
  EXPECT_EQ(terminal.glyph(3, 5), "\u2580");
  EXPECT_EQ(terminal.glyph(6, 14), "\u2580");
  EXPECT_EQ(terminal.glyph(2, 5), " ");
  EXPECT_EQ(terminal.glyph(3, 15), " ");
  EXPECT_EQ(painter.paint(cells), "") << "nothing changed";

  cells[39] = BlockCell{5, 0xFF0000, 0x00FF00};  // one corner: the left half
  const std::string corner(painter.paint(cells));
  EXPECT_LT(corner.size(), 50u);
  terminal.feed(corner);
  EXPECT_EQ(terminal.glyph(6, 14), "\u258c");
}

TEST(SymbolPainter, TheInverseSymbolOrTheColourThatShowsSavesColourChanges) {
  SymbolPainter painter(ColourDepth::indexed256);
  painter.place(3, 1, 1, 1);
  // Top half red over blue; then the bottom half red over blue, which is
  // the top half blue over red: the pen already has both, swapped.
  const std::string out(painter.paint({{3, 196, 21}, {3, 21, 196}, {15, 21, 21}}));
  EXPECT_EQ(out, "\x1b[1H\x1b[38;5;196;48;5;21m\u2580\u2584 ") << "no colour change after the first";
}

// Fonts that leave a gap around block glyphs show the background there: a
// cell of one colour is a blank in it, never a full block, and in a cell
// split three to one the three are the background.
TEST(SymbolPainter, TheBackgroundIsWhatMostOfTheCellIs) {
  SymbolPainter painter(ColourDepth::indexed256);
  painter.place(3, 1, 1, 1);
  // Red pen from the first cell; a red cell is still no full block.
  const std::string uniform(painter.paint({{1, 196, 21}, {15, 196, 196}, {7, 196, 21}}));
  EXPECT_EQ(uniform.find("\u2588"), std::string::npos) << uniform;
  testing::EmulatedTerminal terminal(1, 3);
  terminal.feed(uniform);
  EXPECT_EQ(terminal.glyph(1, 1), "\u2598") << "one quadrant red on blue";
  EXPECT_EQ(terminal.background(1, 1), 100 + 21) << "blue is the ground of the one-to-three cell";
  EXPECT_EQ(terminal.glyph(1, 2), " ");
  EXPECT_EQ(terminal.glyph(1, 3), "\u2597") << "three red quadrants: red ground, one blue quadrant";
  EXPECT_EQ(terminal.background(1, 3), 100 + 196);
}

TEST(SymbolPainter, IndexedColoursUseTheTerminalsPalette) {
  SymbolPainter sixteen(ColourDepth::indexed16);
  sixteen.place(2, 1, 3, 2);
  EXPECT_EQ(sixteen.paint({{1, 1, 12}, {1, 1, 12}}), "\x1b[2;3H\x1b[31;104m\u2598\u2598");
  SymbolPainter many(ColourDepth::indexed256);
  many.place(1, 1, 1, 1);
  EXPECT_EQ(many.paint({{15, 200, 200}}), "\x1b[1H\x1b[48;5;200m ") << "a uniform cell sets only its background";
}

TEST(SymbolPainter, CursorMovesAreTheShortestForm) {
  SymbolPainter painter(ColourDepth::indexed16);
  painter.place(10, 2, 1, 1);
  std::vector<BlockCell> cells(20, BlockCell{15, 1, 1});
  painter.paint(cells);
  cells[3] = cells[4] = cells[9] = cells[12] = BlockCell{15, 2, 2};
  EXPECT_EQ(painter.paint(cells), "\x1b[1;4H\x1b[42m  \x1b[4C \x1b[2;3H ");
}

// What the renderer makes of pixels: each quadrant the mean of the pixels
// under it, split into the two colours that fit best.
TEST(BlockRenderer, QuadrantsAreMeansSplitIntoTheBestTwoColours) {
  fli::Picture picture;
  picture.width = 4;
  picture.height = 4;
  picture.palette[1] = {255, 0, 0};
  picture.palette[2] = {0, 0, 255};
  picture.palette[3] = {0, 0, 0};
  // Top half red, bottom left blue, bottom right black: one pixel per quadrant of a 2 x 2 cell grid... as 4 x 4.
  picture.pixels = {1, 1, 1, 1,  //
                    1, 1, 1, 1,  //
                    2, 2, 3, 3,  //
                    2, 2, 3, 3};
  BlockRenderer renderer(ColourDepth::truecolor);
  renderer.place(1, 1);
  const BlockCell cell = renderer.render(picture).front();
  EXPECT_EQ(cell.mask, 3) << "the red top half apart from the two darker quadrants";
  EXPECT_EQ(cell.first, 0xFF0000);
  EXPECT_EQ(cell.second, 0x000080) << "their mean";

  picture.pixels.assign(16, 2);
  EXPECT_EQ(renderer.render(picture).front(), (BlockCell{15, 0x0000FF, 0x0000FF})) << "uniform";

  BlockRenderer two(ColourDepth::truecolor);
  two.place(2, 1);
  picture.pixels = {1, 2, 3, 3,  //
                    1, 2, 3, 3,  //
                    1, 2, 3, 3,  //
                    1, 2, 3, 3};
  const auto cells = two.render(picture);
  EXPECT_EQ(cells[0], (BlockCell{5, 0xFF0000, 0x0000FF})) << "the left half red, the right blue";
  EXPECT_EQ(cells[1], (BlockCell{15, 0, 0}));
}

TEST(TerminalPalette, ColoursThePaletteHoldsAreKept) {
  Palette256 palette;
  for (int index = 16; index < 256; ++index) {
    const Rgb rgb = colourOf256(static_cast<std::uint8_t>(index));
    for (int threshold = -1; threshold < 16; ++threshold) {
      ASSERT_EQ(palette.dithered(rgb.r, rgb.g, rgb.b, threshold), index) << "threshold " << threshold;
    }
  }
  EXPECT_EQ(palette.dithered(128, 128, 128, 0), 244) << "the grey ramp's, not the cube's";
  EXPECT_EQ(nearest16(250, 10, 10), 9);
  EXPECT_EQ(nearest16(0, 0, 230), 4);
  EXPECT_EQ(nearest16(120, 120, 120), 8);
}

// A 320 x 200 picture whose columns go from one colour to another.
fli::Picture gradientPicture(fli::Rgb from, fli::Rgb to) {
  fli::Picture picture;
  picture.width = 320;
  picture.height = 200;
  for (int i = 0; i < 256; ++i) {
    const auto mix = [i](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * i / 255); };
    picture.palette[static_cast<std::size_t>(i)] = {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
  }
  picture.pixels.resize(320 * 200);
  for (std::size_t at = 0; at < picture.pixels.size(); ++at) picture.pixels[at] = static_cast<std::uint8_t>(at % 320 * 255 / 319);
  return picture;
}

// Across a smooth gradient between colours that look alike, the colours
// shown average out to the picture's over each stretch of four quadrants,
// instead of jumping from band to band; where the palette's colours lie
// far apart, the gradient gets bands, each colour in one of them, not a
// pattern of both; and a colour the terminal has exactly is shown flat.
TEST(BlockRenderer, FewerColoursDitherGradientsAndKeepExactColoursFlat) {
  const struct {
    ColourDepth depth;
    fli::Rgb from, to;
    int bound;  // the largest error of a stretch's mean, per channel
  } cases[] = {
      {ColourDepth::indexed256, {0, 0, 0}, {255, 255, 255}, 4},
      {ColourDepth::indexed256, {135, 0, 0}, {255, 0, 0}, 8},
      {ColourDepth::indexed16, {0, 0, 0}, {255, 255, 255}, 30},
  };
  for (const auto& c : cases) {
    const fli::Picture picture = gradientPicture(c.from, c.to);
    BlockRenderer renderer(c.depth);
    renderer.place(80, 25);
    const auto& cells = renderer.render(picture);
    const auto shown = [&](std::int32_t index) {
      return c.depth == ColourDepth::indexed256 ? colourOf256(static_cast<std::uint8_t>(index))
                                                : colourOf16(static_cast<std::uint8_t>(index));
    };
    int worst = 0;
    for (int stretch = 0; stretch < 40; ++stretch) {  // four quadrant columns, two cells
      std::array<long, 3> ours{}, source{};
      for (int row = 0; row < 25; ++row) {
        for (int q = 0; q < 8; ++q) {
          const BlockCell& cell = cells[static_cast<std::size_t>(row * 80 + stretch * 2 + q / 4)];
          const Rgb rgb = shown(cell.mask & (1 << (q % 4)) ? cell.first : cell.second);
          ours[0] += rgb.r;
          ours[1] += rgb.g;
          ours[2] += rgb.b;
        }
      }
      for (int x = stretch * 8; x < stretch * 8 + 8; ++x) {
        const fli::Rgb rgb = picture.palette[picture.pixels[static_cast<std::size_t>(x)]];
        source[0] += rgb.r * 200 / 8;
        source[1] += rgb.g * 200 / 8;
        source[2] += rgb.b * 200 / 8;
      }
      for (std::size_t i = 0; i < 3; ++i) worst = std::max(worst, static_cast<int>(std::abs(ours[i] / 200 - source[i] / 200)));
    }
    EXPECT_LE(worst, c.bound) << (c.depth == ColourDepth::indexed256 ? "256" : "16") << " colours";
  }

  // The cube's first steps, from black to its darkest colours.
  for (const auto& [from, to] : {std::pair{fli::Rgb{0, 0, 0}, fli::Rgb{0, 0, 95}},
                                 std::pair{fli::Rgb{0, 0, 0}, fli::Rgb{0, 95, 0}},
                                 std::pair{fli::Rgb{0, 0, 0}, fli::Rgb{95, 0, 95}}}) {
    BlockRenderer renderer(ColourDepth::indexed256);
    renderer.place(80, 25);
    const auto& cells = renderer.render(gradientPicture(from, to));
    for (int row = 0; row < 25; ++row) {
      std::vector<std::int32_t> bands;
      for (int column = 0; column < 80; ++column) {
        const BlockCell& cell = cells[static_cast<std::size_t>(row * 80 + column)];
        for (const std::int32_t colour : {cell.first, cell.second}) {
          if (bands.empty() || bands.back() != colour) bands.push_back(colour);
        }
      }
      std::vector<std::int32_t> distinct = bands;
      std::sort(distinct.begin(), distinct.end());
      EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end())
          << "row " << row << " comes back to a colour it left, to " << int{to.r} << "," << int{to.g} << "," << int{to.b};
    }
  }

  for (const auto& [depth, rgb, index] : {std::tuple{ColourDepth::indexed256, fli::Rgb{95, 135, 175}, 67},
                                          std::tuple{ColourDepth::indexed256, fli::Rgb{128, 128, 128}, 244},
                                          std::tuple{ColourDepth::indexed16, fli::Rgb{205, 0, 0}, 1}}) {
    BlockRenderer renderer(depth);
    renderer.place(16, 5);
    for (const BlockCell& cell : renderer.render(flatPicture(rgb))) ASSERT_EQ(cell, (BlockCell{15, index, index}));
  }
}

// Worked out only where the picture changed, the cells are frame after
// frame those of a fresh render of the same picture: a patch moving, lone
// pixels, palette entries, a whole new picture; the window smaller and
// larger than the picture, every depth, both glyph sets, palette indices
// and direct colour. The spans hold every cell that changed.
TEST(BlockRenderer, WorkedOutOnlyWhereThePictureChangedTheCellsAreAFreshRendersOwn) {
  std::mt19937 random(11);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  for (const fli::PixelFormat format : {fli::PixelFormat::indexed, fli::PixelFormat::bgr24}) {
    for (const auto& [columns, rows] : {std::pair{20, 7}, std::pair{90, 50}}) {
      for (const ColourDepth depth : {ColourDepth::truecolor, ColourDepth::indexed256, ColourDepth::indexed16}) {
        for (const bool halves : {false, true}) {
          SCOPED_TRACE(::testing::Message() << (format == fli::PixelFormat::indexed ? "indexed " : "direct ") << columns
                                            << "x" << rows << " depth " << static_cast<int>(depth) << (halves ? " halves" : ""));
          fli::Picture picture;
          picture.format = format;
          picture.width = 64;
          picture.height = 40;
          const std::size_t pixelBytes = fli::bytesPerPixel(format);
          picture.pixels.resize(64 * 40 * pixelBytes);
          // Smooth, so that the dithering's neighbours matter.
          for (std::size_t at = 0; at < picture.pixels.size(); ++at) picture.pixels[at] = static_cast<std::uint8_t>(at / pixelBytes % 64 * 4);
          for (std::size_t i = 0; i < 256; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i), byte(), 90};
          BlockRenderer incremental(depth, halves);
          incremental.place(columns, rows);
          std::vector<BlockCell> before;
          for (int frame = 0; frame < 16; ++frame) {
            switch (frame % 4) {
              case 0: {  // a patch that moves
                const int x0 = frame * 3 % 50, y0 = frame * 5 % 30;
                for (int y = y0; y < y0 + 9; ++y) {
                  for (int x = x0; x < x0 + 11; ++x) picture.pixels[(static_cast<std::size_t>(y) * 64 + x) * pixelBytes] = byte();
                }
                break;
              }
              case 1:  // lone pixels
                for (int i = 0; i < 6; ++i) picture.pixels[random() % picture.pixels.size()] = byte();
                break;
              case 2:  // palette entries, or nothing at all in direct colour
                for (int i = 0; i < 5; ++i) picture.palette[random() % 256] = {byte(), byte(), byte()};
                break;
              default:
                if (frame == 15) {
                  for (auto& pixel : picture.pixels) pixel = byte();
                }
            }
            const std::vector<BlockCell> cells = incremental.render(picture);
            BlockRenderer fresh(depth, halves);
            fresh.place(columns, rows);
            ASSERT_EQ(cells, fresh.render(picture)) << "frame " << frame;
            for (int row = 0; row < rows && !before.empty(); ++row) {
              const BlockRenderer::CellSpan span = incremental.changedSpans()[static_cast<std::size_t>(row)];
              for (int column = 0; column < columns; ++column) {
                const std::size_t at = static_cast<std::size_t>(row * columns + column);
                if (column >= span.from && column < span.to) continue;
                ASSERT_EQ(cells[at], before[at]) << "frame " << frame << " at " << row << "," << column;
              }
            }
            before = cells;
          }
        }
      }
    }
  }
}

// The colour each quadrant of a cell shows, whichever glyph draws it.
std::array<long, 4> quadrantColours(const testing::EmulatedTerminal& terminal, int row, int column) {
  static const std::array<std::string, 16> glyphs = {" ",      "\u2598", "\u259d", "\u2580", "\u2596", "\u258c",
                                                     "\u259e", "\u259b", "\u2597", "\u259a", "\u2590", "\u259c",
                                                     "\u2584", "\u2599", "\u259f", "\u2588"};
  const std::string glyph = terminal.glyph(row, column);
  const auto found = std::find(glyphs.begin(), glyphs.end(), glyph);
  const int mask = found == glyphs.end() ? -1 : static_cast<int>(found - glyphs.begin());
  std::array<long, 4> colours{};
  for (int i = 0; i < 4; ++i) {
    colours[static_cast<std::size_t>(i)] = mask < 0 ? -2 : terminal.exactColour(row, column, (mask & (1 << i)) != 0);
  }
  return colours;
}

// Any sequence of frames, drawn as diffs, leaves on the terminal after each
// exactly what a full repaint of that frame shows.
TEST(SymbolRenderer, DiffsAddUpToAFullRepaint) {
  std::mt19937 random(7);
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
    for (const ColourDepth depth : {ColourDepth::truecolor, ColourDepth::indexed256, ColourDepth::indexed16}) {
      fli::Picture picture;
      picture.width = 64;
      picture.height = 40;
      picture.pixels.assign(64 * 40, 0);
      for (auto& rgb : picture.palette) {
        rgb = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
      }
      const CellArea area = fitPicture(picture.width, picture.height, 1.6, columns, rows);
      SymbolRenderer diffs(depth);
      diffs.place(area, 0, 0);
      testing::EmulatedTerminal terminal(rows, columns);
      for (int frame = 0; frame < 12; ++frame) {
        switch (frame % 3) {
          case 0:  // a patch of pixels
            for (int i = 0; i < 50; ++i) picture.pixels[random() % picture.pixels.size()] = static_cast<std::uint8_t>(random());
            break;
          case 1:  // palette entries
            for (int i = 0; i < 20; ++i) picture.palette[random() % 256] = {static_cast<std::uint8_t>(random()), 0, 9};
            break;
          default:  // everything
            for (auto& pixel : picture.pixels) pixel = static_cast<std::uint8_t>(random());
        }
        terminal.feed(diffs.render(picture));
        SymbolRenderer full(depth);
        full.place(area, 0, 0);
        testing::EmulatedTerminal fresh(rows, columns);
        fresh.feed(full.render(picture));
        for (int row = 1; row <= rows; ++row) {
          for (int column = 1; column <= columns; ++column) {
            ASSERT_EQ(quadrantColours(terminal, row, column), quadrantColours(fresh, row, column))
                << columns << "x" << rows << " frame " << frame << " at " << row << "," << column;
          }
        }
      }
    }
  }
}

// What a kitty terminal does with the commands: one image, replaced whole
// or edited in place, each payload zlib data in base64. What it shows is
// the image as last sent whole or placed, as kitty 0.26 shows it; Konsole's
// ignores edits altogether.
class KittyImage {
 public:
  explicit KittyImage(bool takesEdits = true) : takesEdits_(takesEdits) {}
  void feed(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b_G"); at != std::string_view::npos; at = bytes.find("\x1b_G", at)) {
      const std::size_t end = bytes.find("\x1b\\", at);
      ASSERT_NE(end, std::string_view::npos);
      const std::string_view body = bytes.substr(at + 3, end - at - 3);
      at = end + 2;
      const std::size_t semicolon = body.find(';');
      std::map<std::string, std::string> keys;
      for (std::string_view rest = body.substr(0, semicolon); !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        keys[std::string(pair.substr(0, pair.find('=')))] = std::string(pair.substr(pair.find('=') + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      if (keys.contains("a")) pending_ = keys;
      payload_ += body.substr(semicolon + 1);
      if (keys["m"] == "1") continue;
      apply(pending_);
      payload_.clear();
    }
  }
  std::vector<std::uint8_t> pixels, shown;
  int width = 0, height = 0, commands = 0;

 private:
  void apply(std::map<std::string, std::string> keys) {
    ++commands;
    if (keys["a"] == "d") {
      pixels.clear();
      shown.clear();
      EXPECT_EQ(keys["i"], "1");
      return;
    }
    if (keys["a"] == "p") {
      EXPECT_EQ(keys["i"], "1");
      EXPECT_EQ(keys["p"], "1") << "the one placement, put again";
      shown = pixels;
      return;
    }
    EXPECT_EQ(keys["i"], "1") << "only ever one image";
    EXPECT_EQ(keys["q"], "2") << "no answer that could be taken for a key";
    EXPECT_EQ(keys["o"], "z");
    EXPECT_EQ(keys["f"], "24");
    const int w = std::stoi(keys["s"]), h = std::stoi(keys["v"]);
    std::vector<std::uint8_t> packed;
    for (std::size_t i = 0; i + 4 <= payload_.size(); i += 4) {
      std::uint32_t v = 0;
      int valid = 0;
      for (int k = 0; k < 4; ++k) {
        const char c = payload_[i + static_cast<std::size_t>(k)];
        const auto digit = std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c);
        v = (v << 6) | (digit == std::string_view::npos ? 0 : static_cast<std::uint32_t>(digit));
        if (c != '=') ++valid;
      }
      for (int k = 0; k < valid - 1; ++k) packed.push_back(static_cast<std::uint8_t>(v >> (16 - 8 * k)));
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(w * h * 3));
    uLongf size = static_cast<uLongf>(data.size());
    ASSERT_EQ(uncompress(data.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(size, data.size());
    if (keys["a"] == "T") {
      width = w;
      height = h;
      pixels = shown = data;
      return;
    }
    ASSERT_EQ(keys["a"], "f");
    if (!takesEdits_) return;
    ASSERT_EQ(keys["r"], "1") << "the one frame is edited, no new one kept";
    const int x = std::stoi(keys["x"]), y = std::stoi(keys["y"]);
    ASSERT_LE(x + w, width);
    ASSERT_LE(y + h, height);
    for (int row = 0; row < h; ++row) {
      std::copy_n(data.begin() + row * w * 3, w * 3, pixels.begin() + ((y + row) * width + x) * 3);
    }
  }
  bool takesEdits_;
  std::map<std::string, std::string> pending_;
  std::string payload_;
};

TEST(KittyRenderer, OneImageKeptAndEditedShowsEveryFrame) {
  // kitty, edits and all; Konsole, which shows only whole images.
  for (const bool edits : {true, false}) {
    SCOPED_TRACE(edits ? "edited" : "sent whole");
    std::mt19937 random(3);
    fli::Picture picture;
    picture.width = 320;
    picture.height = 200;
    picture.pixels.assign(320 * 200, 0);
    for (auto& rgb : picture.palette) rgb = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), 7};
    KittyRenderer renderer(edits);
    renderer.place(CellArea{67, 25, 7, 1}, 8, 16);
    KittyImage terminal(edits);
    const auto rgbOf = [](const fli::Picture& p) {
      std::vector<std::uint8_t> out;
      for (const std::uint8_t i : p.pixels) out.insert(out.end(), {p.palette[i].r, p.palette[i].g, p.palette[i].b});
      return out;
    };
    std::size_t firstBytes = 0;
    for (int frame = 0; frame < 8; ++frame) {
      if (frame % 4 == 1) {  // a ball-sized patch moves
        for (int y = 0; y < 20; ++y) std::fill_n(picture.pixels.begin() + (50 + y + frame) * 320 + 100 + frame, 20, 9);
      } else if (frame % 4 == 2) {  // the palette turns
        std::rotate(picture.palette.begin(), picture.palette.begin() + 1, picture.palette.end());
      }  // and on frame 3 and 7 nothing changes
      const std::string out(renderer.render(picture));
      if (frame == 0) firstBytes = out.size();
      if (frame % 4 == 1 && edits) {
        EXPECT_LT(out.size(), firstBytes / 5) << "only the patch goes, and its placement";
      }
      if (frame % 4 == 3) {
        EXPECT_EQ(out, "") << "nothing changed, nothing sent";
      }
      terminal.feed(out);
      ASSERT_EQ(terminal.shown, rgbOf(picture)) << "frame " << frame;
    }
    renderer.place(CellArea{40, 15, 1, 1}, 8, 16);
    terminal.feed(renderer.render(picture));
    EXPECT_EQ(terminal.shown, rgbOf(picture)) << "placed anew: sent whole";
    terminal.feed(KittyRenderer::removeSequence());
    EXPECT_TRUE(terminal.pixels.empty()) << "and deleted at the end";
  }
}

// The player reads its file mapped and lets go of what it has played: that
// decodes exactly as the bytes in memory do, damaged files and loops included.
TEST(AnimationFile, MappedAndReleasedDecodesAsFromMemory) {
  std::mt19937 random(11);
  const std::vector<std::uint8_t> whole = fli::encodeFli(fli::testing::mixedFrames(random, 320, 200, 30, true), 5);
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3));
  std::vector<std::uint8_t> damaged = whole;
  for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) damaged[i] ^= 0x5a;
  testing::TempDir dir;
  for (const auto& [name, bytes] : {std::pair{"whole", whole}, std::pair{"cut", cut}, std::pair{"damaged", damaged}}) {
    dir.write(name, std::string(bytes.begin(), bytes.end()));
    AnimationFile file(dir.file(name));
    ASSERT_EQ(file.error(), "") << name;
    fli::Decoder mapped(file.bytes());
    fli::Decoder memory(bytes);
    for (int step = 0; step < 100; ++step) {
      const bool a = mapped.decodeNext() || mapped.loop();
      const bool b = memory.decodeNext() || memory.loop();
      ASSERT_EQ(a, b) << name << " step " << step;
      file.releaseBefore(mapped.nextOffset());
      if (!a) break;
      ASSERT_EQ(mapped.picture(), memory.picture()) << name << " step " << step;
      ASSERT_EQ(mapped.frameNumber(), memory.frameNumber());
    }
    EXPECT_EQ(mapped.problem(), memory.problem()) << name;
  }
  dir.write("empty", "");
  AnimationFile empty(dir.file("empty"));
  EXPECT_EQ(empty.error(), "");
  EXPECT_TRUE(empty.bytes().empty());
  EXPECT_THROW(fli::Decoder{empty.bytes()}, fli::DecodeError);
}

}  // namespace
}  // namespace movirak::quickfli
