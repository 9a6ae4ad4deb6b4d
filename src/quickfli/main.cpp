// quickfli: plays an FLI or FLC animation in the terminal.
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/standard_descriptors.h"
#include "base/standard_output.h"
#include "base/version.h"
#include "console/run_end.h"
#include "console/signal_bridge.h"
#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/rgb_frames.h"
#include "quickfli/animation_file.h"
#include "quickfli/file_resolution.h"
#include "quickfli/player.h"
#include "quickfli/problem_report.h"

namespace {

using namespace movirak;

constexpr const char* usage =
    "usage: quickfli [--once | --loops N] [--speed FACTOR] [--status] [--] FILE\n"
    "       quickfli --info | --raw FILE\n"
    "Plays an FLI or FLC animation in the terminal until a key is pressed.\n"
    "  --once           play the animation once, then end (--loops 1)\n"
    "  --loops N        play N passes, then end; 0 plays for ever (the default)\n"
    "  --speed FACTOR   play FACTOR times as fast: 2 for double speed, 0.5 for half\n"
    "  --status         show the frame, the frame count and the rate below the picture\n"
    "  -p, --pixelation=quarter|half|sixel|kitty|iterm2 (or q h s k i)\n"
    "                   how to draw, where the terminal's answer is wrong\n"
    "  --colors=16|256|24bit  the colours of the block symbols\n"
    "  --info           print the animation's type, size, frames and speed\n"
    "  --raw            write every frame, the ring frame last, as RGB24 rows to standard output\n"
    "  --version        print the version\n"
    "Keys: Space pauses and goes on, . shows the next frame and pauses, q, Esc or\n"
    "any other key ends.\n"
    "An argument that is no option is the file, whatever it starts with.\n";

// Exit statuses besides 0.
constexpr int damagedOrMissing = 1;
constexpr int wrongCommandLine = 2;
constexpr int noTerminal = 3;

bool parseLoops(const std::string& text, int& loops) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return false;
  loops = value;
  return true;
}

bool parseSpeed(const std::string& text, double& speed) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(value >= 0.01 && value <= 100)) return false;
  speed = value;
  return true;
}

int commandLineProblem(const std::string& what) {
  std::fprintf(stderr, "quickfli: %s\nTry 'quickfli --help' for more information.\n", what.c_str());
  return wrongCommandLine;
}

// Streams every frame as it is decoded, letting go of the file behind it,
// so that no file needs more memory than a frame or two.
int writeRaw(const std::string& name, quickfli::AnimationFile& file) {
  fli::Decoder decoder(file.bytes());
  fli::Rgb24Converter converter;
  while (decoder.decodeNext()) {
    const auto frame = converter.convert(decoder.picture());
    if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) return finishStandardOutput("quickfli", 1);
    file.releaseBefore(decoder.nextOffset());
  }
  if (finishStandardOutput("quickfli") != 0) return 1;
  if (!decoder.problem().empty()) {
    quickfli::reportProblem(name, decoder.problem(), false);
    return damagedOrMissing;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  movirak::openClosedStandardDescriptors();
  std::string mode = "play";
  quickfli::PlayOptions options;
  std::vector<std::string> files;
  std::vector<std::string> unknownOptions;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::fputs(usage, stdout);
      return finishStandardOutput("quickfli");
    }
    if (!optionsEnded && arg == "--version") {
      std::printf("quickfli %s\n", std::string(movirakVersion).c_str());
      return finishStandardOutput("quickfli");
    }
    // The options with a value take it as the next argument or after "=".
    std::string name = arg, value;
    bool joined = false;
    if (const std::size_t equals = arg.find('='); !optionsEnded && arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      joined = true;
    }
    if (!optionsEnded && (name == "--loops" || name == "--speed" || name == "--pixelation" || name == "-p" ||
                          name == "--colors")) {
      if (!joined) {
        if (i + 1 == argc) return commandLineProblem("option '" + name + "' needs a value");
        value = argv[++i];
      }
      if (name == "--loops" && !parseLoops(value, options.loops)) {
        return commandLineProblem("--loops takes a whole number of passes, 0 or more, not '" + value + "'");
      }
      if (name == "--speed" && !parseSpeed(value, options.speed)) {
        return commandLineProblem("--speed takes a factor from 0.01 to 100, not '" + value + "'");
      }
      if ((name == "--pixelation" || name == "-p") && !(options.picture.pixels = quickfli::pixelModeNamed(value))) {
        return commandLineProblem("--pixelation takes quarter, half, sixel, kitty or iterm2, not '" + value + "'");
      }
      if (name == "--colors" && !(options.picture.colours = quickfli::colourDepthNamed(value))) {
        return commandLineProblem("--colors takes 16, 256 or 24bit, not '" + value + "'");
      }
    } else if (!optionsEnded && (arg == "--once" || arg == "--info" || arg == "--raw")) {
      mode = arg.substr(2);
      if (arg == "--once") options.loops = 1;
    } else if (!optionsEnded && arg == "--status") {
      options.status = true;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else {
      files.push_back(arg);
      // A name the picker lists may begin with "-": such an argument is an
      // option only when it names no file.
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && !quickfli::resolveFile(arg)) unknownOptions.push_back(arg);
    }
  }
  if (!unknownOptions.empty()) return commandLineProblem("unrecognized option '" + unknownOptions.front() + "'");
  // The same choices from the environment, which the picker passes on as it is.
  if (const char* pixelation = std::getenv("QUICKFLI_PIXELATION"); pixelation && *pixelation && !options.picture.pixels) {
    if (!(options.picture.pixels = quickfli::pixelModeNamed(pixelation))) {
      return commandLineProblem(std::string("QUICKFLI_PIXELATION=") + pixelation +
                                " is none of quarter, half, sixel, kitty and iterm2");
    }
  }
  if (const char* colors = std::getenv("QUICKFLI_COLORS"); colors && *colors && !options.picture.colours) {
    if (!(options.picture.colours = quickfli::colourDepthNamed(colors))) {
      return commandLineProblem(std::string("QUICKFLI_COLORS=") + colors + " is none of 16, 256 and 24bit");
    }
  }
  if (files.empty()) return commandLineProblem("missing file operand");
  if (files.size() > 1) return commandLineProblem("extra operand '" + files[1] + "'");
  const bool playing = mode == "play" || mode == "once";
  const std::string& requested = files.front();
  const auto path = quickfli::resolveFile(requested);
  if (!path) {
    quickfli::reportProblem(requested, "no such animation", playing);
    return damagedOrMissing;
  }
  // Mapped, so that --info reads no more than the header's page.
  quickfli::AnimationFile file(*path);
  if (!file.error().empty()) {
    quickfli::reportProblem(requested, file.error(), playing);
    return damagedOrMissing;
  }
  try {
    if (mode == "raw") return writeRaw(requested, file);
    if (mode == "info") {
      std::printf("%s: %s\n", requested.c_str(), fli::parseHeader(file.bytes()).describe().c_str());
      return finishStandardOutput("quickfli");
    }
    fli::Decoder decoder(file.bytes());
    if (!decoder.decodeNext()) {
      quickfli::reportProblem(requested, decoder.problem(), true);
      return damagedOrMissing;
    }
    if (!isatty(STDOUT_FILENO)) {
      std::fputs("quickfli: playing needs a terminal on standard output; --raw and --info write to files and pipes\n",
                 stderr);
      return noTerminal;
    }
    if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
      std::fputs("quickfli: TERM=dumb names a terminal that cannot show pictures; set TERM to the terminal's own "
                 "name\n", stderr);
      return noTerminal;
    }
    options.framesBehind = [&file](std::size_t offset) { file.releaseBefore(offset); };
    // The file cut short while it plays takes its mapped pages with it.
    signal_bridge::guardMapping(file.bytes().data(), file.bytes().size(),
                                "quickfli: " + requested + ": the file was cut short while playing\n");
    quickfli::play(decoder, options);
    // The frames that decoded were played; the rest is damaged.
    if (!decoder.problem().empty()) {
      quickfli::reportProblem(requested, decoder.problem(), true);
      return damagedOrMissing;
    }
  } catch (const fli::DecodeError& damaged) {
    quickfli::reportProblem(requested, damaged.what(), playing);
    return damagedOrMissing;
  } catch (const TerminationRequested& request) {
    std::signal(request.signal, SIG_DFL);
    std::raise(request.signal);
  } catch (const std::exception& error) {
    quickfli::reportProblem(requested, error.what(), playing);
    return damagedOrMissing;
  }
  return 0;
}
