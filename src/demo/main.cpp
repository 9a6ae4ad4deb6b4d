// movirak-demo FOLDER: writes the demo animations into FOLDER.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/standard_output.h"
#include "base/version.h"
#include "demo/animations.h"
#include "fli/fli_encoder.h"

namespace {

bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace movirak;
  constexpr const char* usage = "usage: movirak-demo FOLDER\nWrites the demo animations into FOLDER.\n";
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (argument == "--help") {
    std::fputs(usage, stdout);
    return finishStandardOutput("movirak-demo");
  }
  if (argument == "--version") {
    std::printf("movirak-demo %s\n", std::string(movirakVersion).c_str());
    return finishStandardOutput("movirak-demo");
  }
  // An option is never taken for a folder name.
  if (argc != 2 || argument.empty() || argument.front() == '-') {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Two FLIs and two FLCs; every one is named .FLI, as the picker lists them.
  // The plasma's 160 x 100 pixels are a PC screen's, shown at 4:3.
  const bool written = write(folder / "CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4)) &&
                       write(folder / "BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 3)) &&
                       write(folder / "STARS.FLI", fli::encodeFlc(demo::starfield(), 40)) &&
                       write(folder / "PLASMA.FLI", fli::encodeFlc(demo::plasma(), 60, {6, 5}));
  if (!written) {
    std::fprintf(stderr, "movirak-demo: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
