#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace movirak {

// Where a FieldReader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to size bytes; 0 at the end. Failures are raised, not returned.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Reads a text file field by field, as BASIC's INPUT# does: comma- and
// line-separated values, quoted values, Ctrl-Z as the end of the file.
class FieldReader {
 public:
  // Large enough that a listing of a thousand names comes in one read.
  static constexpr std::size_t bufferSize = 65536;
  // The longest string the program keeps; a longer field is cut to it.
  static constexpr std::size_t longestField = 32767;

  explicit FieldReader(ByteSource& source) : source_(source) {}

  // The next field; fails with code 62 when nothing but blanks is left.
  std::string readField();
  // True when no byte is left or the next one is Ctrl-Z. Consumes nothing.
  bool atEnd();

 private:
  std::optional<char> peek();
  void skip() { ++position_; }
  void skipBlanks();
  std::string readQuoted();
  std::string readUnquoted();
  void consumeLineEnd();

  ByteSource& source_;
  std::array<char, bufferSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool sawEndOfFile_ = false;
};

}  // namespace movirak
