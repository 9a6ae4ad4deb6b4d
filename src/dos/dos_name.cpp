/*
 * Judges and matches 8.3 names by their text alone. Two character tests of different strictness
 * serve it: the looser one lets wildcards, dots and slashes through, the stricter one is applied
 * by isDosName() to the two parts of a name. For matching, pattern and name are both turned into
 * the same 11-character upper-case form and compared position by position, so a DosPattern
 * converts its pattern once and then only the names.
 */
#include "dos/dos_name.h"

#include <array>
#include <string>

#include "base/ascii.h"

namespace movirak {

namespace {

bool isDosNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x21 || u >= 0x7f) return false;
  // A dot is refused here because isDosName() has already split at the first one: "A.B.C" leaves
  // the extension "B.C", which fails.
  static constexpr std::string_view refused = "\"*+,./:;<=>?[\\]|";
  return refused.find(c) == std::string_view::npos;
}

// The 11-character FCB form: base padded to 8, extension padded to 3.
std::array<char, 11> fcbForm(std::string_view pattern) {
  std::array<char, 11> form;
  form.fill(' ');
  const std::size_t dot = pattern.rfind('.');
  const std::string_view base = pattern.substr(0, dot);
  // Without a dot the extension stays blank, so "*" matches "README" but not "A.FLI".
  const std::string_view extension = dot == std::string_view::npos ? "" : pattern.substr(dot + 1);
  const auto fill = [&form](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) form[at + j] = '?';
        return;
      }
      form[at + i] = asciiUpper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(extension, 8, 3);
  return form;
}

}  // namespace

bool isForbiddenInDosName(char c) {
  // The cast keeps bytes from 0x80 up out of the control range where char is signed; they are let
  // through.
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20) return true;
  static constexpr std::string_view refused = "\"+,:;<=>[]|";
  return refused.find(c) != std::string_view::npos;
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool isDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  for (char c : base) {
    if (!isDosNameCharacter(c)) return false;
  }
  for (char c : extension) {
    if (!isDosNameCharacter(c)) return false;
  }
  return true;
}

DosPattern::DosPattern(std::string_view pattern)
    : dots_(pattern == "." || pattern == ".." ? pattern.size() : 0), form_(fcbForm(pattern)) {}

bool DosPattern::matches(std::string_view name) const {
  // The form is not consulted for these two patterns.
  if (dots_ != 0) return name == std::string_view("..").substr(0, dots_);
  // "." and ".." have no base of their own in FCB form; they are matched by
  // patterns whose base is all wildcards, as DIR *.* lists them.
  std::array<char, 11> have;
  if (name == "." || name == "..") {
    have.fill(' ');
    have[0] = '.';
    if (name.size() == 2) have[1] = '.';
  } else {
    have = fcbForm(name);
  }
  for (std::size_t i = 0; i < form_.size(); ++i) {
    // A '?' also accepts the padding blank, so "A?.FLI" matches "A.FLI".
    if (form_[i] != '?' && form_[i] != have[i]) return false;
  }
  return true;
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) { return DosPattern(pattern).matches(name); }

}  // namespace movirak
