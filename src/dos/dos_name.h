#pragma once

#include <array>
#include <string_view>

namespace movirak {

// True for a character DOS refuses in a file name: a control character or one
// of " + , : ; < = > [ ] |. Wildcards are judged separately.
bool isForbiddenInDosName(char c);
bool hasWildcard(std::string_view name);

// True when name is a DOS 8.3 name: a base of 1 to 8 characters and an
// extension of 0 to 3, each of characters DOS allows.
bool isDosName(std::string_view name);

// DOS wildcard matching of an 8.3 name against a pattern such as "*.FLI":
// '*' fills the rest of its part with '?', '?' matches any character or none
// at the end of a part; letters match regardless of case.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

// The same, with the pattern worked out once for many names.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  std::size_t dots_;  // 1 or 2 for "." or "..", which match only themselves
  std::array<char, 11> form_;
};

}  // namespace movirak
