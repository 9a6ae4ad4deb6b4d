// quickfli: plays an FLI or FLC animation in the terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/standard_descriptors.h"
#include "base/version.h"
#include "console/run_end.h"
#include "console/terminal_guard.h"
#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/rgb_frames.h"
#include "quickfli/animation_file.h"
#include "quickfli/file_resolution.h"
#include "quickfli/player.h"

namespace {

using namespace movirak;

constexpr const char* usage =
    "usage: quickfli [--once | --info | --raw] [--] FILE\n"
    "Plays an FLI or FLC animation in the terminal until a key is pressed.\n"
    "  --once  play the animation once, then end\n"
    "  --info  print the animation's type, size, frames and speed\n"
    "  --raw   write every frame, the ring frame last, as RGB24 rows to standard output\n"
    "  --version  print the version\n"
    "Every other argument is the file, whatever it starts with.\n";

// Says what is wrong. On a terminal it then waits for a key, so that the
// message stays readable when the picker repaints right after this ends;
// keys typed before the message appeared do not count.
void report(const std::string& file, const std::string& what) {
  bool interactive = isatty(STDIN_FILENO);
  TerminalGuard guard(STDIN_FILENO, STDOUT_FILENO);
  if (interactive) {
    try {
      guard.enterRawMode();
    } catch (const std::runtime_error&) {
      interactive = false;
    }
  }
  // Raw mode moves a line feed straight down: the line ends with CR LF.
  std::fprintf(stderr, "quickfli: %s: %s%s", file.c_str(), what.c_str(), interactive ? " - press a key\r\n" : "\n");
  if (!interactive) return;
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

// Streams every frame as it is decoded, letting go of the file behind it,
// so that no file needs more memory than a frame or two.
int writeRaw(const std::string& name, quickfli::AnimationFile& file) {
  fli::Decoder decoder(file.bytes());
  fli::Rgb24Converter converter;
  while (decoder.decodeNext()) {
    const auto frame = converter.convert(decoder.picture());
    if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) return 1;
    file.releaseBefore(decoder.nextOffset());
  }
  if (std::fflush(stdout) != 0) return 1;
  if (!decoder.problem().empty()) {
    std::fprintf(stderr, "quickfli: %s: %s\n", name.c_str(), decoder.problem().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  movirak::openClosedStandardDescriptors();
  std::string mode = "play";
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (!optionsEnded && arg == "--version") {
      std::printf("quickfli %s\n", std::string(movirakVersion).c_str());
      return 0;
    }
    // A name the picker lists may begin with "-": anything not an option of ours is the file.
    if (!optionsEnded && (arg == "--once" || arg == "--info" || arg == "--raw")) {
      mode = arg.substr(2);
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string& requested = files.front();
  const auto path = quickfli::resolveFile(requested);
  if (!path) {
    report(requested, "no such animation");
    return 1;
  }
  // Mapped, so that --info reads no more than the header's page.
  quickfli::AnimationFile file(*path);
  if (!file.error().empty()) {
    report(requested, file.error());
    return 1;
  }
  try {
    if (mode == "raw") return writeRaw(requested, file);
    if (mode == "info") {
      std::printf("%s: %s\n", requested.c_str(), fli::parseHeader(file.bytes()).describe().c_str());
      return 0;
    }
    fli::Decoder decoder(file.bytes());
    if (!decoder.decodeNext()) {
      report(requested, decoder.problem());
      return 1;
    }
    quickfli::PlayOptions options;
    options.once = mode == "once";
    options.framesBehind = [&file](std::size_t offset) { file.releaseBefore(offset); };
    quickfli::play(decoder, options);
    if (!decoder.problem().empty()) report(requested, decoder.problem());
  } catch (const fli::DecodeError& damaged) {
    report(requested, damaged.what());
    return 1;
  } catch (const TerminationRequested& request) {
    std::signal(request.signal, SIG_DFL);
    std::raise(request.signal);
  } catch (const std::exception& error) {
    report(requested, error.what());
    return 1;
  }
  return 0;
}
