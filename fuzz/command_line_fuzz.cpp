// libFuzzer target: any command line; no word holds a byte that splits a
// line, and a safe argument is read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "dos/command_line.h"

namespace {

void checkWord(std::string_view word) {
  for (const char c : word) {
    if (movirak::splitsCommandLine(c)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace movirak;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseCommandLine(text);
  if (const CommandLine* line = std::get_if<CommandLine>(&parsed)) {
    checkWord(line->command);
    for (const auto& argument : line->arguments) checkWord(argument);
    if (line->input) checkWord(*line->input);
    if (line->output) checkWord(*line->output);
  }
  if (isSafeArgument(text)) {
    const auto again = parseCommandLine("QUICKFLI " + std::string(text) + ".FLI");
    const CommandLine* line = std::get_if<CommandLine>(&again);
    if (!line || line->arguments.size() != 1 || line->arguments.front() != std::string(text) + ".FLI") std::abort();
  }
  return 0;
}
