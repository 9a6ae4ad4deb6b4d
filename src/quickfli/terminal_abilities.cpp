/*
 * Settles how pictures are drawn from three sources, each overriding the one before: the
 * environment, the terminal's own answers and the user's choice. detectAbilities weighs the first
 * two, and chosenAbilities lays the choice on top. The two name lookups turn the user's words into
 * the values that choice holds.
 */
#include "quickfli/terminal_abilities.h"

#include <chafa.h>

#include <cstdlib>
#include <string_view>

#include "console/environment.h"
#include "console/output_charset.h"

extern char** environ;

namespace movirak::quickfli {

namespace {

// What the environment suggests, as chafa's table of terminals reads it.
PixelMode guessedFromEnvironment() {
  PixelMode guessed = PixelMode::symbols;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (!info) return guessed;
  // The order matters where a terminal has several protocols: kitty wins over iTerm2, and iTerm2
  // over sixel.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    guessed = PixelMode::kitty;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    guessed = PixelMode::iterm2;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    guessed = PixelMode::sixels;
  }
  // The detected info is a reference of our own, so it is released here.
  chafa_term_info_unref(info);
  return guessed;
}

}  // namespace

TerminalAbilities detectAbilities(const TerminalAnswers& answers) {
  TerminalAbilities abilities;
  abilities.colours = answers.directColour ? ColourDepth::truecolor : colourDepthFromEnvironment();
  const char* konsole = std::getenv("KONSOLE_VERSION");
  // An empty KONSOLE_VERSION counts as unset.
  abilities.kittyFrameEdits = !(konsole && *konsole);
  // The Linux console's fonts hold code page 437's half blocks, not the quadrants.
  const char* term = std::getenv("TERM");
  if (term && std::string_view(term) == "linux") abilities.pixels = PixelMode::halves;
  const PixelMode named = guessedFromEnvironment();
  // The guess knows nothing of half blocks, so plain symbols gives way to what TERM set: "linux"
  // with no graphics found stays at halves.
  const PixelMode guessed = named == PixelMode::symbols ? abilities.pixels : named;
  if (!answers.answered) {
    abilities.pixels = answers.kittyGraphics ? PixelMode::kitty : answers.sixel ? PixelMode::sixels : guessed;
    return abilities;
  }
  // A terminal that answered is believed over its name; iTerm2's images
  // have no question of their own.
  if (answers.kittyGraphics) {
    abilities.pixels = PixelMode::kitty;
  } else if (guessed == PixelMode::iterm2) {
    abilities.pixels = PixelMode::iterm2;
  } else if (answers.sixel) {
    abilities.pixels = PixelMode::sixels;
  }
  // With none of these, symbols or halves stay, even where the environment named kitty or sixel.
  return abilities;
}

std::optional<PixelMode> pixelModeNamed(std::string_view name) {
  if (name == "quarter" || name == "q") return PixelMode::symbols;
  if (name == "half" || name == "h") return PixelMode::halves;
  if (name == "sixel" || name == "s") return PixelMode::sixels;
  if (name == "kitty" || name == "k") return PixelMode::kitty;
  if (name == "iterm2" || name == "i") return PixelMode::iterm2;
  return std::nullopt;
}

std::optional<ColourDepth> colourDepthNamed(std::string_view name) {
  if (name == "16") return ColourDepth::indexed16;
  if (name == "256") return ColourDepth::indexed256;
  if (name == "24bit") return ColourDepth::truecolor;
  return std::nullopt;
}

TerminalAbilities chosenAbilities(const TerminalAnswers& answers, const PictureChoice& choice) {
  TerminalAbilities abilities = detectAbilities(answers);
  // The locale decides this, not the terminal; detectAbilities alone leaves it true.
  abilities.blockGlyphs = outputCharsetFromLocale() == OutputCharset::utf8;
  // Taken as given, without a check against the answers.
  if (choice.pixels) abilities.pixels = *choice.pixels;
  if (choice.colours) abilities.colours = *choice.colours;
  return abilities;
}

}  // namespace movirak::quickfli
