#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "quickfli/player.h"

namespace movirak::quickfli {

// What quickfli's command line asks for.
struct PlayerCommand {
  enum class Mode { play, info, raw, help, version };
  Mode mode = Mode::play;
  PlayOptions options;
  // One, but any number for --info.
  std::vector<std::string> files;
};

// The arguments read (argv without argv[0]), or what is wrong with them, as
// the message after "quickfli: ". An argument that starts with "-" is the
// file where namesAFile says it names one, as the picker's names may.
std::variant<PlayerCommand, std::string> readCommandLine(const std::vector<std::string>& arguments,
                                                         const std::function<bool(const std::string&)>& namesAFile);

// QUICKFLI_PIXELATION and QUICKFLI_COLORS (null: not set) where the command
// line chose nothing; empty, or what is wrong with them.
std::string takeEnvironment(PictureChoice& choice, const char* pixelation, const char* colours);

}  // namespace movirak::quickfli
