/*
 * Matches DOS wildcard patterns against file names, each pair both through a DosPattern object and
 * through matchesDosPattern, which have to agree.
 */
#include "dos/dos_name.h"

#include <gtest/gtest.h>

namespace movirak {
namespace {

// Name and extension are matched separately: "A*" has no extension and so refuses ABC.FLI, while
// "*.*" also takes a name without one. A question mark at the end of a part may stand for nothing,
// so "DRAG?" takes DRAG, but never for two letters.
TEST(DosPattern, WildcardsCaseAndTheDotEntries) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.FLI", "DRAGON.FLI", true},  {"*.FLI", "dragon.fli", true}, {"*.FLI", "DRAGON.FLC", false},
      {"*.FLI", "DRAGON", false},     {"*.*", "DRAGON", true},       {"*.*", ".", true},
      {"*.*", "..", true},            {"*.FLI", ".", false},         {"D?AGON.FLI", "DRAGON.FLI", true},
      {"DRAG?.FLI", "DRAG.FLI", true}, {"DRAG?.FLI", "DRAGONS.FLI", false}, {".", ".", true},
      {".", "..", false},             {"..", "..", true},            {"..", ".", false},
      {"A*", "ABC.FLI", false},       {"A*.*", "ABC.FLI", true},
  };
  for (const auto& c : cases) {
    const DosPattern pattern(c.pattern);
    EXPECT_EQ(pattern.matches(c.name), c.matches) << c.pattern << " " << c.name;
    EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace movirak
