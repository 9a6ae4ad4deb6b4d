// Decoding speed against ffmpeg's decoder, and what the player writes a frame.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/animations.h"
#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "quickfli/symbol_renderer.h"

namespace {

using namespace movirak;
using Clock = std::chrono::steady_clock;

const std::string binDir = MOVIRAK_BIN_DIR;

// Best wall time of a shell command over a few runs, output thrown away.
double bestSeconds(const std::string& command) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) return -1;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

double decodeSeconds(const std::vector<std::uint8_t>& file, int& frames) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    fli::Decoder decoder(file);
    frames = 0;
    while (decoder.decodeNext()) ++frames;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::vector<fli::Picture> repeated(std::vector<fli::Picture> frames, int times) {
  std::vector<fli::Picture> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

double bytesPerFrame(const std::vector<std::uint8_t>& file, ColourDepth depth, int columns, int rows) {
  fli::Decoder decoder(file);
  quickfli::SymbolRenderer renderer(depth);
  decoder.decodeNext();
  renderer.place(quickfli::fitPicture(decoder.header().width, decoder.header().height, columns, rows), 0, 0);
  renderer.render(decoder.picture());
  std::size_t bytes = 0;
  int frames = 0;
  while (decoder.decodeNext()) {
    bytes += renderer.render(decoder.picture()).size();
    ++frames;
  }
  return frames ? static_cast<double>(bytes) / frames : 0;
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("movirak-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } files[] = {
      {"BOUNCE.FLI", fli::encodeFli(repeated(demo::bouncingBall(), 10), 3)},
      {"CYCLE.FLI", fli::encodeFli(repeated(demo::colourCycle(), 10), 4)},
      {"STARS.FLI", fli::encodeFlc(repeated(demo::starfield(), 8), 40)},
      {"PLASMA.FLI", fli::encodeFlc(repeated(demo::plasma(), 12), 60)},
  };
  std::printf("decoding to RGB24, frames a second (best of 5; whole processes, output discarded)\n");
  std::printf("%-11s %7s %12s %12s %8s %14s\n", "file", "frames", "quickfli", "ffmpeg", "ratio", "decoder alone");
  for (const auto& file : files) {
    const std::string path = (dir / file.name).string();
    writeFile(path, file.bytes);
    int frames = 0;
    const double alone = decodeSeconds(file.bytes, frames);
    const double ours = bestSeconds(binDir + "/quickfli --raw " + path);
    const double theirs = bestSeconds("ffmpeg -v error -i " + path + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
    std::printf("%-11s %7d %12.0f %12.0f %7.2fx %14.0f\n", file.name.c_str(), frames, frames / ours,
                theirs > 0 ? frames / theirs : 0.0, theirs > 0 ? theirs / ours : 0.0, frames / alone);
  }
  std::printf("\nbytes written a frame in symbols mode (after the first frame)\n");
  std::printf("%-11s %16s %16s %16s %16s\n", "file", "80x25 256", "80x25 24-bit", "200x60 256", "200x60 24-bit");
  for (const auto& file : files) {
    std::printf("%-11s %16.0f %16.0f %16.0f %16.0f\n", file.name.c_str(),
                bytesPerFrame(file.bytes, ColourDepth::indexed256, 80, 25),
                bytesPerFrame(file.bytes, ColourDepth::truecolor, 80, 25),
                bytesPerFrame(file.bytes, ColourDepth::indexed256, 200, 60),
                bytesPerFrame(file.bytes, ColourDepth::truecolor, 200, 60));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
