// quickfli: plays an FLI or FLC animation in the terminal.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <cstdio>
#include <string>
#include <vector>

#include "base/command_line_problem.h"
#include "base/problem_wait.h"
#include "base/standard_descriptors.h"
#include "base/standard_output.h"
#include "base/version.h"
#include "console/run_end.h"
#include "console/signal_bridge.h"
#include "fli/animation_summary.h"
#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/rgb_frames.h"
#include "quickfli/animation_file.h"
#include "quickfli/command_line.h"
#include "quickfli/file_resolution.h"
#include "quickfli/player.h"
#include "quickfli/problem_report.h"

namespace {

using namespace movirak;

// Adjacent literals join into one string, so each line has to carry its own \n. It goes out
// through fputs, not as a printf format, so a percent sign here would need no doubling.
constexpr const char* usage =
    "usage: quickfli [--once | --loops N] [--speed FACTOR] [--status]\n"
    "                [-p MODE] [--colors DEPTH] [--] FILE\n"
    "       quickfli --info FILE...\n"
    "       quickfli --raw FILE\n"
    "       quickfli -h | --help | --version\n"
    "Plays an FLI or FLC animation in the terminal until a key is pressed.\n"
    "  --once              play the animation once, then end (--loops 1)\n"
    "  --loops N           play N passes, then end; 0 plays for ever (the default)\n"
    "  --speed FACTOR      play FACTOR times as fast: 2 for double, 0.5 for half\n"
    "  --status            show the frame, the frame count and the rate below it\n"
    "  -p, --pixelation MODE\n"
    "                      how to draw where the terminal's answer is wrong:\n"
    "                      quarter, half, sixel, kitty or iterm2 (or q h s k i)\n"
    "  --colors DEPTH      the colours of the block symbols: 16, 256 or 24bit\n"
    "  --info              read each file through and print its type, size,\n"
    "                      frames, a frame's time and a pass's length\n"
    "  --raw               write every frame as RGB24 rows to a file or pipe,\n"
    "                      and last the one that leads back to the first\n"
    "  -h, --help          print this help\n"
    "  --version           print the version\n"
    "A value follows its option as the next argument or after \"=\", and -p in the\n"
    "same argument too (-pq); a long option may be shortened to any start that\n"
    "is no other's (--pix=half).\n"
    "QUICKFLI_PIXELATION and QUICKFLI_COLORS choose as -p and --colors do, where\n"
    "the command line does not.\n"
    "Keys: Space pauses and goes on, . shows the next frame and pauses, q, Esc or\n"
    "any other key ends.\n"
    "A name that starts with \"-\" is the file when there is such a file; after\n"
    "\"--\", every argument is.\n";

// Exit statuses besides 0.
constexpr int damagedOrMissing = 1;
// Given only once the first frame has decoded, so a damaged file ends with 1 even where there is
// no terminal.
constexpr int noTerminal = 3;

// The qualifier is needed: unqualified, the name would find this one-argument function first and
// the call would not compile.
int commandLineProblem(const std::string& what) { return movirak::commandLineProblem("quickfli", what); }

// Streams every frame as it is decoded, letting go of the file behind it,
// so that no file needs more memory than a frame or two.
int writeRaw(const std::string& name, quickfli::AnimationFile& file) {
  if (isatty(STDOUT_FILENO)) {
    // Binary poured onto a terminal shows nothing and can leave it in any mode.
    std::fputs("quickfli: --raw writes binary frames; redirect standard output to a file or a pipe\n", stderr);
    return wrongCommandLine;
  }
  // What is thrown from here on is caught by run, which calls this inside its try.
  fli::Decoder decoder(file.bytes());
  fli::Rgb24Converter converter;
  // False means the end or a damaged frame alike; problem() tells them apart after the loop.
  // Nothing calls loop() here, so the file is gone through once.
  while (decoder.decodeNext()) {
    const auto frame = converter.convert(decoder.picture());
    // With elements of one byte the count is in bytes: a 320x200 picture has to give 192000. Fewer
    // means the write failed, as on a full disk, and decoding on would be wasted.
    if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) return finishStandardOutput("quickfli", 1);
    file.releaseBefore(decoder.nextOffset());
  }
  // A failure to write comes before damage in the file: it returns 1 and the damage goes
  // unreported. The frames before the damage have been written either way.
  if (finishStandardOutput("quickfli") != 0) return 1;
  if (!decoder.problem().empty()) {
    quickfli::reportProblem(name, decoder.problem(), false);
    return damagedOrMissing;
  }
  return 0;
}

// Finds, opens and plays or describes one file the command names.
int run(quickfli::PlayerCommand& command, const std::string& requested) {
  using Mode = quickfli::PlayerCommand::Mode;
  quickfli::PlayOptions& options = command.options;
  // Failures that any mode can meet pass this on to reportProblem; past the --info branch only
  // playing is left, so true is written out there.
  const bool playing = command.mode == Mode::play;
  // "clip.fli" finds "clip.FLI" if that is the only such name. Messages keep the name as
  // requested, not the path found.
  const auto path = quickfli::resolveFile(requested);
  // Empty too when several names fit equally well, or when the folder cannot be listed.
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
    if (command.mode == Mode::raw) return writeRaw(requested, file);
    if (command.mode == Mode::info) {
      fli::Decoder decoder(file.bytes());
      const fli::AnimationSummary summary =
          fli::summarise(decoder, [&file](std::size_t offset) { file.releaseBefore(offset); });
      // Printed before the problem is looked at, so a damaged file gets both its description and
      // its report.
      std::printf("%s: %s\n", requested.c_str(), fli::describe(summary).c_str());
      if (finishStandardOutput("quickfli") != 0) return 1;
      if (summary.problem.empty()) return 0;
      quickfli::reportProblem(requested, summary.problem, false);
      return damagedOrMissing;
    }
    // The file cut short while it plays takes its mapped pages with it.
    signal_bridge::guardMapping(file.bytes().data(), file.bytes().size(),
                                "quickfli: " + requested + ": the file was cut short while playing\n",
                                problemsWaitForAKey());
    // Built after guardMapping, because decoding is what touches the mapped pages, and touching
    // one past the end of a shortened file raises SIGBUS.
    fli::Decoder decoder(file.bytes());
    // Playback relies on this first frame: it takes the picture's size from the decoder and shows
    // that frame before it decodes another. A file damaged at the start is also reported before
    // the terminal is taken over.
    if (!decoder.decodeNext()) {
      quickfli::reportProblem(requested, decoder.problem(), true);
      return damagedOrMissing;
    }
    // Only standard output has to be a terminal. When input that is not one runs out, Playback
    // makes the current pass the last.
    if (!isatty(STDOUT_FILENO)) {
      std::fputs("quickfli: playing needs a terminal on standard output; --raw and --info write to files and pipes\n",
                 stderr);
      return noTerminal;
    }
    // An unset TERM passes; the null test must come first, as a string_view cannot be made from a
    // null pointer.
    if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
      std::fputs("quickfli: TERM=dumb names a terminal that cannot show pictures; set TERM to the terminal's own "
                 "name\n", stderr);
      return noTerminal;
    }
    // Playback calls this after each further decode. The lambda refers to file, which outlives the
    // call to play.
    options.framesBehind = [&file](std::size_t offset) { file.releaseBefore(offset); };
    quickfli::play(decoder, options);
    // The frames that decoded were played; the rest is damaged.
    if (!decoder.problem().empty()) {
      // By now play has destroyed its Playback and the terminal is put back, so the message does
      // not land on the alternate screen.
      quickfli::reportProblem(requested, decoder.problem(), true);
      return damagedOrMissing;
    }
  } catch (const fli::DecodeError& damaged) {
    quickfli::reportProblem(requested, damaged.what(), playing);
    return damagedOrMissing;
  } catch (const TerminationRequested& request) {
    // play throws only after the terminal is restored. Raising the signal again with its default
    // action lets a calling shell see a death by signal, which an exit status would hide.
    std::signal(request.signal, SIG_DFL);
    std::raise(request.signal);
  } catch (const std::bad_alloc&) {
    quickfli::reportProblem(requested, "not enough memory", playing);
    return damagedOrMissing;
  } catch (const std::exception& error) {
    // Has to stay last: bad_alloc derives from std::exception, and handlers are tried in order.
    quickfli::reportProblem(requested, error.what(), playing);
    return damagedOrMissing;
  }
  return 0;
}

}  // namespace

// Settles the command line first, then help and version, then the environment, so that a bad
// variable cannot keep --help from printing. Only then are files opened.
int main(int argc, char** argv) {
  // Comes before any file is opened: open takes the lowest free descriptor, so with standard
  // output closed a file could become descriptor 1.
  movirak::openClosedStandardDescriptors();
  // Names starting with "-" are tested by the same lookup that run later opens them with.
  const auto read = quickfli::readCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                              [](const std::string& name) { return quickfli::resolveFile(name).has_value(); });
  if (const std::string* problem = std::get_if<std::string>(&read)) return commandLineProblem(*problem);
  // A copy, since takeEnvironment and run both write to its options.
  quickfli::PlayerCommand command = std::get<quickfli::PlayerCommand>(read);
  using Mode = quickfli::PlayerCommand::Mode;
  if (command.mode == Mode::help) {
    std::fputs(usage, stdout);
    return finishStandardOutput("quickfli");
  }
  if (command.mode == Mode::version) {
    std::printf("quickfli %s\n", std::string(movirakVersion).c_str());
    return finishStandardOutput("quickfli");
  }
  // The same choices from the environment, which the picker passes on as it is.
  if (const std::string problem = quickfli::takeEnvironment(command.options.picture, std::getenv("QUICKFLI_PIXELATION"),
                                                            std::getenv("QUICKFLI_COLORS"));
      !problem.empty()) {
    // Under the picker, whose menu would cover it at once, it waits for a key.
    if (!problemsWaitForAKey()) return commandLineProblem(problem);
    quickfli::reportLine("quickfli: " + problem, true);
    return wrongCommandLine;
  }
  // front() relies on readCommandLine giving these modes a file.
  if (command.mode != Mode::info) return run(command, command.files.front());
  // Every file is described, each damaged or missing one said so.
  int status = 0;
  for (const std::string& name : command.files) {
    // A later success does not clear a failure: statuses 1 then 0 end as 1.
    if (const int described = run(command, name); described != 0) status = described;
  }
  return status;
}
