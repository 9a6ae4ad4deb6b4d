// The player against timg, side by side in one run, on the same 320 x 200
// FLI files in pseudo-terminals; and decoding against ffmpeg.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo/animations.h"
#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "terminal_run.h"

namespace {

using namespace movirak;
namespace fs = std::filesystem;

const std::string binDir = MOVIRAK_BIN_DIR;
constexpr int speed = 5;  // 1/70 s a frame: 71.4 ms, the FLI default
// Dividing by 70.0 rather than 70 keeps the fraction: 5 / 70.0 is about 0.0714, where whole
// numbers would give 0.
constexpr double frameSeconds = speed / 70.0;

// Goes round the given frames as often as needed, or stops short of their end: 3 frames and a
// count of 5 give frames 0, 1, 2, 0, 1. The index is taken modulo the number of frames, so the
// list must hold at least one unless count is 0.
std::vector<fli::Picture> take(const std::vector<fli::Picture>& frames, std::size_t count) {
  std::vector<fli::Picture> out;
  while (out.size() < count) out.push_back(frames[out.size() % frames.size()]);
  return out;
}

// Every pixel new each frame: rings moving out over a smooth palette.
std::vector<fli::Picture> movingRings(int count) {
  std::vector<fli::Picture> frames;
  fli::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.pixels.resize(320 * 200);
  for (int i = 0; i < 256; ++i) {
    // i / 4 spans the 0 to 63 that six bits hold: red climbs while green falls, and blue climbs
    // three times because i * 3 / 4 reaches 191 and wraps at 64 and 128. Entry 255 is 63, 0, 63
    // before it is widened.
    picture.palette[static_cast<std::size_t>(i)] = {
        fli::expandSixBits(static_cast<std::uint8_t>(i / 4)), fli::expandSixBits(static_cast<std::uint8_t>(63 - i / 4)),
        fli::expandSixBits(static_cast<std::uint8_t>((i * 3 / 4) % 64))};
  }
  for (int f = 0; f < count; ++f) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // A 320 x 200 picture shown at 4:3 has pixels 1.2 times as tall as wide, so the vertical
        // distance is stretched by that much to make the rings round on the screen.
        const double d = std::hypot(x - 160.0, (y - 100.0) * 1.2);
        // The mask wraps the sum into the 256 palette entries, so 260 becomes 4. The f * 5 term
        // shifts the index between frames and the sine bends the rings, which leaves little for a
        // delta against the previous frame to save.
        picture.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(
            static_cast<int>(d * 2 + f * 5 + 40 * std::sin((x + f * 3) / 23.0)) & 0xff);
      }
    }
    // Stores a copy; the one working picture is then overwritten in full by the next frame, while
    // its palette stays as set above.
    frames.push_back(picture);
  }
  return frames;
}

// The pictures of a file a real writer made (GIMP), frame after frame.
std::vector<fli::Picture> framesOf(const fs::path& path) {
  // The ring test comes after the decoding and before the copy, so the frame that leads back to
  // the start is decoded but not kept. take() can then repeat the result without showing that
  // picture twice.
  std::ifstream in(path, std::ios::binary);
  fli::Decoder decoder(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  std::vector<fli::Picture> frames;
  while (decoder.decodeNext() && !decoder.atRing()) frames.push_back(decoder.picture());
  return frames;
}

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before a player is started on the file.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The cells a 320 x 200 picture takes at 4:3 in columns x rows, as both players fit it.
int pictureCells(int columns, int rows) {
  // A cell counts as twice as tall as wide, so 4:3 means 8/3 columns to a row. The full width is
  // tried first, then the full height: 80 x 25 would need 30 rows, so it becomes 25 rows of 67
  // columns, 1675 cells.
  int c = columns, r = static_cast<int>(std::lround(columns / (2.0 * 4.0 / 3.0)));
  if (r > rows) {
    r = rows;
    c = static_cast<int>(std::lround(2.0 * 4.0 / 3.0 * rows));
  }
  return c * r;
}

// frames is both the number of pictures encoded into the file and the divisor of the per-frame
// figures, so the two must stay equal.
struct Kind {
  std::string name;
  fs::path path;
  int frames;
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  // The process number in the name keeps benches running at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("movirak-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A quick run keeps a quarter of the frames, 75 of 300 for the ball. Start-up then weighs more
  // in the figures per frame that include it.
  const int scale = quick ? 4 : 1;
  const std::vector<Kind> kinds = {
      {"ball", dir / "BALL.FLI", 300 / scale},
      {"new picture", dir / "RINGS.FLI", 200 / scale},
      {"palette", dir / "CYCLE.FLI", 200 / scale},
      {"GIMP file", dir / "GIMP.FLI", 300 / scale},
  };
  // The files are written by position in kinds, so a change of order there has to be made here
  // too.
  writeFile(kinds[0].path, fli::encodeFli(take(demo::bouncingBall(), static_cast<std::size_t>(kinds[0].frames)), speed));
  writeFile(kinds[1].path, fli::encodeFli(movingRings(kinds[1].frames), speed));
  writeFile(kinds[2].path, fli::encodeFli(take(demo::colourCycle(), static_cast<std::size_t>(kinds[2].frames)), speed));
  // A real file's pictures, played over and over in one pass.
  writeFile(kinds[3].path,
            fli::encodeFli(take(framesOf(MOVIRAK_GIMP_FIXTURE), static_cast<std::size_t>(kinds[3].frames)), speed));

  std::printf("symbols: quickfli --once against timg --loops=1 -pq (--color8 in 256 colours), one pass each, in one\n"
              "run; \"more\" is one more pass without the start: (3 passes - 1 pass) / 2, a frame's share; \"÷ -ph\" is\n"
              "that against timg -ph's\n");
  std::printf("%-8s %-11s %-7s | %9s %9s %6s | %9s %9s %6s %6s | %9s %9s %6s | %7s %7s | %7s %7s %6s\n", "size",
              "file", "colours", "cpu ms/f", "timg", "ratio", "more ms/f", "timg", "ratio", "÷ -ph", "B/cell", "timg",
              "ratio", "frames", "drawn", "pass %", "first", "peakKB");
  const struct {
    int columns, rows;
  } sizes[] = {{80, 25}, {200, 60}, {320, 100}};
  for (const auto& size : sizes) {
    for (const Kind& kind : kinds) {
      for (const bool truecolor : {true, false}) {
        std::map<std::string, std::string> environment = {
            {"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
        // Left out altogether for 256 colours, since the program gets its environment from this
        // map.
        if (truecolor) environment["COLORTERM"] = "truecolor";
        // Both in the same depth: timg takes 256 colours only when told.
        const auto timg = [&](const char* loops, const char* pixelation = "-pq") {
          // The empty mark means that nothing is searched for in timg's output; only its bytes,
          // time and memory are taken.
          std::vector<std::string> argv = {"/usr/bin/timg", loops, pixelation};
          if (!truecolor) argv.push_back("--color8");
          argv.push_back(kind.path.string());
          return bench::runInTerminal(argv, environment, size.rows, size.columns, "");
        };
        // The mark is the sequence that opens a synchronized update. Its count becomes the "drawn"
        // column, and its first appearance gives the time to the first frame.
        const auto ours = bench::runInTerminal({binDir + "/quickfli", "--once", kind.path.string()}, environment,
                                               size.rows, size.columns, "\x1b[?2026h");
        const auto theirs = timg("--loops=1");
        const auto ourThree = bench::runInTerminal({binDir + "/quickfli", "--loops", "3", kind.path.string()},
                                                   environment, size.rows, size.columns, "\x1b[?2026h");
        const auto theirThree = timg("--loops=3");
        // Half blocks: fewer symbols to choose, the cheaper way timg has.
        const auto halves = timg("--loops=1", "-ph"), halvesThree = timg("--loops=3", "-ph");
        // Start-up is in both runs and cancels out, and the two extra passes are halved. With 0.5
        // s for one pass, 1.3 s for three and 200 frames, that is 0.4 s a pass, or 2 ms a frame.
        const double halvesMore = (halvesThree.cpuSeconds - halves.cpuSeconds) / 2 * 1000 / kind.frames;
        const double cells = pictureCells(size.columns, size.rows);
        // These figures hold the whole run, start-up included, spread over the frames of one pass.
        const double ourCpu = ours.cpuSeconds * 1000 / kind.frames, theirCpu = theirs.cpuSeconds * 1000 / kind.frames;
        const double ourMore = (ourThree.cpuSeconds - ours.cpuSeconds) / 2 * 1000 / kind.frames;
        const double theirMore = (theirThree.cpuSeconds - theirs.cpuSeconds) / 2 * 1000 / kind.frames;
        // cells is a double, so the byte counts are not divided as whole numbers.
        const double ourBytes = ours.bytes / cells / kind.frames, theirBytes = theirs.bytes / cells / kind.frames;
        // The time the file itself asks for: 200 frames at 5/70 s are about 14.29 s.
        const double nominal = kind.frames * frameSeconds;
        // From the first frame to the end, which comes one frame time after the last.
        const double pass = ours.wallSeconds - ours.firstMarkSeconds;
        // A ratio whose divisor is not above zero prints as 0.00, which a difference of two very
        // short CPU times can cause. "pass %" is the departure from the nominal time: 14.5 s
        // against 14.29 s shows as about +1.5%.
        std::printf("%3dx%-4d %-11s %-7s | %9.2f %9.2f %5.2fx | %9.2f %9.2f %5.2fx %5.2fx | %9.2f %9.2f %5.2fx | %7d "
                    "%7zu | %+6.2f%% %5.0fms %6ld\n",
                    size.columns, size.rows, kind.name.c_str(), truecolor ? "24-bit" : "256", ourCpu, theirCpu,
                    theirCpu > 0 ? ourCpu / theirCpu : 0.0, ourMore, theirMore, theirMore > 0 ? ourMore / theirMore : 0.0,
                    halvesMore > 0 ? ourMore / halvesMore : 0.0, ourBytes, theirBytes,
                    theirBytes > 0 ? ourBytes / theirBytes : 0.0, kind.frames, ours.marks,
                    100.0 * (pass - nominal) / nominal, ours.firstMarkSeconds * 1000, ours.peakKilobytes);
      }
    }
  }

  // A terminal over a slow link: what each player sends, and how many
  // frames reach it, when it takes 4 KB each 10 ms (400 KB/s).
  std::printf("\nslowed reader, 4 KB every 10 ms, 80 x 25, 24-bit: quickfli --once against timg --loops=1 -pq\n");
  // The choice of 20 or 40 is repeated as slowFrames below and must change with it. 40 frames
  // print as 2.86 s.
  std::printf("%-11s %7s | %9s %9s %6s | %8s %8s | %8s %8s   (the file's time: %.2f s)\n", "file", "frames",
              "B/frame", "timg", "ratio", "shown/s", "timg", "wall s", "timg", (quick ? 20 : 40) * frameSeconds);
  const bench::Reader slow{4096, std::chrono::milliseconds(10)};
  const int slowFrames = quick ? 20 : 40;
  const std::vector<Kind> slowKinds = {
      {"ball", dir / "SLOWBALL.FLI", slowFrames},
      {"new picture", dir / "SLOWRING.FLI", slowFrames},
      {"palette", dir / "SLOWCYCL.FLI", slowFrames},
  };
  writeFile(slowKinds[0].path, fli::encodeFli(take(demo::bouncingBall(), static_cast<std::size_t>(slowFrames)), speed));
  writeFile(slowKinds[1].path, fli::encodeFli(movingRings(slowFrames), speed));
  writeFile(slowKinds[2].path, fli::encodeFli(take(demo::colourCycle(), static_cast<std::size_t>(slowFrames)), speed));
  for (const Kind& kind : slowKinds) {
    const std::map<std::string, std::string> environment = {
        {"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"COLORTERM", "truecolor"}};
    const auto ours = bench::runInTerminal({binDir + "/quickfli", "--once", kind.path.string()}, environment, 25, 80,
                                           "\x1b[?2026h", slow);
    // timg moves back up over its 23-row picture before each frame.
    const auto theirs = bench::runInTerminal({"/usr/bin/timg", "--loops=1", "-pq", kind.path.string()}, environment,
                                             25, 80, "\x1b[23A", slow);
    // With no mark seen the divisor becomes 1, and the whole output counts as a single frame
    // instead of dividing by zero.
    const double ourBytes = double(ours.bytes) / double(std::max<std::size_t>(ours.marks, 1));
    const double theirBytes = double(theirs.bytes) / double(std::max<std::size_t>(theirs.marks, 1));
    // Marks over wall time give the rate that got through: 40 marks in 2.86 s are 14 a second, the
    // file's own rate. Fewer marks in the same time mean frames left out, a longer time means the
    // player fell behind.
    std::printf("%-11s %7d | %9.0f %9.0f %5.2fx | %8.1f %8.1f | %8.2f %8.2f\n", kind.name.c_str(), kind.frames,
                ourBytes, theirBytes, theirBytes > 0 ? ourBytes / theirBytes : 0.0, double(ours.marks) / ours.wallSeconds,
                double(theirs.marks) / theirs.wallSeconds, ours.wallSeconds, theirs.wallSeconds);
  }

  std::printf("\nkitty graphics: bytes a frame, quickfli against timg -pk, 80 x 25\n");
  for (const Kind& kind : kinds) {
    // This TERM also makes runInTerminal answer questions about kitty graphics, so a program that
    // asks finds them supported.
    const std::map<std::string, std::string> kitty = {
        {"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-kitty"}, {"LANG", "C.UTF-8"}};
    const auto ours = bench::runInTerminal({binDir + "/quickfli", "--once", kind.path.string()}, kitty, 25, 80, "");
    const auto theirs =
        bench::runInTerminal({"/usr/bin/timg", "--loops=1", "-pk", kind.path.string()}, kitty, 25, 80, "");
    // Divided by the frames in the file, not by frames seen, as no mark is counted here.
    std::printf("%-11s %12.0f %12.0f %6.2fx\n", kind.name.c_str(), double(ours.bytes) / kind.frames,
                double(theirs.bytes) / kind.frames, theirs.bytes ? double(ours.bytes) / double(theirs.bytes) : 0.0);
  }

  std::printf("\ndecoding to RGB24, whole processes into /dev/null: quickfli --raw against ffmpeg\n");
  std::printf("%-11s %7s %10s %10s %7s %10s %10s\n", "file", "frames", "quickfli s", "ffmpeg s", "ratio", "peak KB",
              "ffmpeg KB");
  const struct {
    std::string name;
    fs::path path;
    int frames;
  } long_files[] = {{"ball", dir / "BALL2K.FLI", 2000 / scale}, {"new picture", dir / "RINGS2K.FLI", 2000 / scale}};
  writeFile(long_files[0].path, fli::encodeFli(take(demo::bouncingBall(), static_cast<std::size_t>(long_files[0].frames)), speed));
  // Only 100 ring pictures are computed and then repeated, 20 times for the full 2000 frames and 5
  // times for the quick 500.
  writeFile(long_files[1].path, fli::encodeFli(take(movingRings(100), static_cast<std::size_t>(long_files[1].frames)), speed));
  for (const auto& file : long_files) {
    const std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}};
    double best = 1e9, bestTheirs = 1e9;
    long peak = 0, peakTheirs = 0;
    for (int run = 0; run < 3; ++run) {
      // The two words after the script become $0 and $1, so paths need no quoting of their own.
      // exec puts the player in the shell's place, and the redirection keeps the raw pictures out
      // of the pseudo-terminal, whose reader would otherwise be timed too.
      const auto ours = bench::runInTerminal(
          {"/bin/sh", "-c", "exec \"$0\" --raw \"$1\" > /dev/null", binDir + "/quickfli", file.path.string()},
          environment, 25, 80, "");
      const auto theirs = bench::runInTerminal({"/bin/sh", "-c",
                                                "exec ffmpeg -v error -i \"$0\" -f rawvideo -pix_fmt rgb24 - > /dev/null",
                                                file.path.string()},
                                               environment, 25, 80, "");
      // The time is the best of the three runs, while the peaks are those of the last one.
      best = std::min(best, ours.wallSeconds);
      bestTheirs = std::min(bestTheirs, theirs.wallSeconds);
      peak = ours.peakKilobytes;
      peakTheirs = theirs.peakKilobytes;
    }
    // This ratio is the other way up from the tables above: ffmpeg's time over quickfli's, so
    // above 1 means quickfli was faster.
    std::printf("%-11s %7d %10.3f %10.3f %6.2fx %10ld %10ld\n", file.name.c_str(), file.frames, best, bestTheirs,
                bestTheirs / best, peak, peakTheirs);
  }
  fs::remove_all(dir);
  return 0;
}
