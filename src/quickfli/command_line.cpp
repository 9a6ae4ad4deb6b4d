/*
 * Turns the player's arguments into a command, or into a sentence saying what is wrong with them.
 * readCommandLine walks the arguments once: it spells out a shortened long option, splits off or
 * fetches a value, and has takeValue parse that straight into the command's options. Unknown
 * options, a mode mixed with playing options, and the number of files are judged after the walk.
 * takeEnvironment fills picture choices that are still unset, so options win over the environment
 * when the arguments are read first.
 */
#include "quickfli/command_line.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace movirak::quickfli {

namespace {

// from_chars skips no spaces and takes no plus sign, and the end test refuses trailing text, so
// "3x" and "" fail, as does a number too large for int. A minus sign does parse, hence the test
// for negatives. loops is written on success alone.
bool parseLoops(const std::string& text, int& loops) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return false;
  loops = value;
  return true;
}

bool parseSpeed(const std::string& text, double& speed) {
  // Keeps out what strtod would accept by itself: signs, spaces, exponents, hexadecimal, "inf" and
  // "nan".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // "1.2.3" passes the character test but stops at the second point, and "." converts nothing:
  // either way end is short of the terminator.
  if (*end != '\0' || !(value >= 0.01 && value <= 100)) return false;
  speed = value;
  return true;
}

// Keep these names in step with takeValue: one listed here without a branch there would have its
// value dropped without a word.
bool takesValue(const std::string& name) {
  return name == "--loops" || name == "--speed" || name == "--pixelation" || name == "-p" || name == "--colors";
}

// Reads one option's value into the command; empty, or what is wrong.
std::string takeValue(PlayerCommand& command, const std::string& name, const std::string& value) {
  PlayOptions& options = command.options;
  if (name == "--loops" && !parseLoops(value, options.loops)) {
    return "--loops takes a whole number of passes, 0 or more, not '" + value + "'";
  }
  if (name == "--speed" && !parseSpeed(value, options.speed)) {
    return "--speed takes a factor from 0.01 to 100, not '" + value + "'";
  }
  // The assignment inside the test stores the mode; an empty result is the error.
  if ((name == "--pixelation" || name == "-p") && !(options.picture.pixels = pixelModeNamed(value))) {
    return "--pixelation takes quarter, half, sixel, kitty or iterm2, not '" + value + "'";
  }
  if (name == "--colors" && !(options.picture.colours = colourDepthNamed(value))) {
    return "--colors takes 16, 256 or 24bit, not '" + value + "'";
  }
  return {};
}

constexpr std::array<std::string_view, 10> longOptions = {"--once", "--loops", "--speed",  "--status", "--pixelation",
                                                          "--colors", "--info", "--raw", "--help",  "--version"};

// An unambiguous prefix of a long option, with any "=value", as getopt takes
// it: the whole option; the argument itself where it is none; or what is wrong.
std::variant<std::string, std::string> wholeLongOption(const std::string& argument) {
  using Result = std::variant<std::string, std::string>;
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  // Leaves "--" and short options as they are.
  if (name.size() < 3 || name.rfind("--", 0) != 0) return Result(std::in_place_index<0>, argument);
  std::vector<std::string_view> matches;
  for (const std::string_view option : longOptions) {
    // A full name wins at once, even if it were also the start of a longer option.
    if (option == name) return Result(std::in_place_index<0>, argument);
    if (option.starts_with(name)) matches.push_back(option);
  }
  if (matches.empty()) return Result(std::in_place_index<0>, argument);
  if (matches.size() == 1) {
    // "--lo=3" becomes "--loops=3", while "--s" fits both --speed and --status and is refused
    // below.
    return Result(std::in_place_index<0>, std::string(matches.front()) + (equals == std::string::npos ? "" : argument.substr(equals)));
  }
  std::string problem = "option '" + name + "' is ambiguous; possibilities:";
  for (const std::string_view option : matches) problem += " '" + std::string(option) + "'";
  // Both alternatives are strings, so the index alone tells a problem from an option.
  return Result(std::in_place_index<1>, problem);
}

std::string cannotGoTogether(const std::string& first, const std::string& second) {
  return "'" + first + "' and '" + second + "' cannot go together";
}

}  // namespace

std::variant<PlayerCommand, std::string> readCommandLine(const std::vector<std::string>& arguments,
                                                         const std::function<bool(const std::string&)>& namesAFile) {
  PlayerCommand command;
  std::vector<std::string> files, unknown;
  std::string modeOption;     // --info or --raw, as given
  std::string playOption;     // the first option only playing takes
  std::string passesOption;   // --once or --loops, as given
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-') {
      files.push_back(argument);
      continue;
    }
    // A file of that name is the file; else a long option may be cut short.
    if (!namesAFile(argument)) {
      auto whole = wholeLongOption(argument);
      if (whole.index() == 1) return std::get<1>(whole);
      argument = std::get<0>(whole);
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Wins over unknown options seen earlier, which are reported after the loop, but not over a
    // bad value, which has already returned.
    if (argument == "-h" || argument == "--help") {
      command.mode = PlayerCommand::Mode::help;
      return command;
    }
    if (argument == "--version") {
      command.mode = PlayerCommand::Mode::version;
      return command;
    }
    // The options with a value take it as the next argument or after "=".
    std::string name = argument, value;
    // Tells "--loops=", an empty value to be refused, from "--loops", whose value is the next
    // argument.
    bool joined = false;
    if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      joined = true;
    } else if (argument.size() > 2 && argument.rfind("-p", 0) == 0 && !namesAFile(argument)) {
      // A short option's value may follow it in the same argument: -pq.
      name = "-p";
      value = argument.substr(2);
      joined = true;
    }
    if (takesValue(name)) {
      if (!joined) {
        if (i + 1 == arguments.size()) return "option '" + name + "' needs a value";
        // The next argument is taken whatever it looks like, and the loop then skips it: "--loops
        // --raw" fails on the value "--raw".
        value = arguments[++i];
      }
      if (std::string problem = takeValue(command, name, value); !problem.empty()) return problem;
    } else if (argument == "--info" || argument == "--raw") {
      if (!modeOption.empty() && modeOption != argument) return cannotGoTogether(modeOption, argument);
      modeOption = argument;
      command.mode = argument == "--info" ? PlayerCommand::Mode::info : PlayerCommand::Mode::raw;
      // Skips the bookkeeping below, which is for playing options.
      continue;
    } else if (argument == "--once") {
      command.options.loops = 1;
    } else if (argument == "--status") {
      command.options.status = true;
    } else {
      // A name the picker lists may begin with "-": such an argument is an
      // option only when it names no file.
      files.push_back(argument);
      if (!namesAFile(argument)) unknown.push_back(argument);
      continue;
    }
    if (playOption.empty()) playOption = name;
    if (name == "--once" || name == "--loops") {
      // Repeating the same option is allowed and the last value holds: "--loops 2 --loops 5" plays
      // 5 passes.
      if (!passesOption.empty() && passesOption != name) return cannotGoTogether(passesOption, name);
      passesOption = name;
    }
  }
  // Comes before the file checks because an unknown option is in files too, and would otherwise be
  // reported as an extra operand.
  if (!unknown.empty()) return "unrecognized option '" + unknown.front() + "'";
  // Tested after the loop so that the order of the arguments does not matter.
  if (!modeOption.empty() && !playOption.empty()) return cannotGoTogether(modeOption, playOption);
  if (files.empty()) return std::string("missing file operand");
  if (files.size() > 1 && command.mode != PlayerCommand::Mode::info) return "extra operand '" + files[1] + "'";
  command.files = files;
  return command;
}

// A null or empty variable counts as not set, and one whose choice is already made is not even
// parsed, so a bad value there raises no error. Returns an empty string, or the first problem
// found.
std::string takeEnvironment(PictureChoice& choice, const char* pixelation, const char* colours) {
  if (pixelation && *pixelation && !choice.pixels && !(choice.pixels = pixelModeNamed(pixelation))) {
    return std::string("QUICKFLI_PIXELATION takes quarter, half, sixel, kitty or iterm2, not '") + pixelation + "'";
  }
  if (colours && *colours && !choice.colours && !(choice.colours = colourDepthNamed(colours))) {
    return std::string("QUICKFLI_COLORS takes 16, 256 or 24bit, not '") + colours + "'";
  }
  return {};
}

}  // namespace movirak::quickfli
