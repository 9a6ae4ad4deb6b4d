#include "dos/field_reader.h"

#include <algorithm>

#include "dos/service_failure.h"

namespace movirak {

namespace {

constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char comma = ',';
constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char endOfFile = '\x1a';

// Appends within the string limit; the rest of a long field is read and dropped.
void keep(std::string& value, char c) {
  if (value.size() < FieldReader::longestField) value += c;
}
void keep(std::string& value, const char* bytes, std::size_t count) {
  value.append(bytes, std::min(count, FieldReader::longestField - std::min(value.size(), FieldReader::longestField)));
}

// The bytes an unquoted field treats on their own; every other byte is text.
bool endsTextRun(char c) {
  return c == comma || c == carriageReturn || c == lineFeed || c == '\0' || c == endOfFile;
}

}  // namespace


std::optional<char> FieldReader::peek() {
  if (position_ == filled_) {
    if (sawEndOfFile_) return std::nullopt;
    filled_ = source_.read(buffer_.data(), buffer_.size());
    position_ = 0;
    if (filled_ == 0) {
      sawEndOfFile_ = true;
      return std::nullopt;
    }
  }
  const char c = buffer_[position_];
  // Nothing after a Ctrl-Z is ever read.
  if (c == endOfFile) return std::nullopt;
  return c;
}

bool FieldReader::atEnd() { return !peek().has_value(); }

void FieldReader::skipBlanks() {
  while (peek() == blank) skip();
}

std::string FieldReader::readField() {
  skipBlanks();
  const std::optional<char> first = peek();
  if (!first) throw ServiceFailure(FailureCode::inputPastEnd);
  return *first == quote ? readQuoted() : readUnquoted();
}

std::string FieldReader::readQuoted() {
  skip();
  std::string value;
  for (std::optional<char> c = peek(); c && *c != quote; c = peek()) {
    keep(value, *c);
    skip();
  }
  if (peek() == quote) skip();
  skipBlanks();
  if (peek() == comma) {
    skip();
  } else if (peek() == carriageReturn) {
    consumeLineEnd();
  }
  return value;
}

std::string FieldReader::readUnquoted() {
  std::string value;
  bool leading = true;
  for (std::optional<char> c = peek(); c; c = peek()) {
    if (*c == comma) {
      skip();
      break;
    }
    if (*c == carriageReturn) {
      consumeLineEnd();
      break;
    }
    skip();
    if (*c == lineFeed) {
      // A line feed does not end the field; one followed by a carriage return
      // takes that with it, and the field goes on on the next line.
      if (peek() == carriageReturn) skip();
      continue;
    }
    if (*c == '\0') continue;
    // Leading blanks and tabs are never kept, so a long run of them cannot
    // crowd the real text out of the string limit.
    if (leading && (*c == blank || *c == '\t')) continue;
    leading = false;
    keep(value, *c);
    // The text that follows in the buffer goes in at once.
    std::size_t end = position_;
    while (end < filled_ && !endsTextRun(buffer_[end])) ++end;
    keep(value, buffer_.data() + position_, end - position_);
    position_ = end;
  }
  const std::size_t last = value.find_last_not_of(blank);
  value.erase(last == std::string::npos ? 0 : last + 1);
  return value;
}

void FieldReader::consumeLineEnd() {
  skip();
  if (peek() == lineFeed) skip();
}

}  // namespace movirak
