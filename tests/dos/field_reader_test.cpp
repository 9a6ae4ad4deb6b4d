/*
 * Reads fields from byte strings in memory through a FieldReader and compares them with the fields
 * expected. A field ends at a comma, a carriage return or the end of the data, and a quoted one at
 * its closing quote; Ctrl-Z counts as the end of the data. Callers ask atEnd before each
 * readField, because reading with nothing left throws a ServiceFailure with the code inputPastEnd.
 */
#include "dos/field_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/service_failure.h"
#include "support/memory_source.h"

namespace movirak {
namespace {

using testing::MemorySource;

struct Reading {
  std::vector<std::string> fields;
  bool endAfterEach = false;  // atEnd() after the last field
  bool failedPastEnd = false;
};

// Reads fields until atEnd, then once more to see the failure.
Reading readAll(std::string_view bytes) {
  MemorySource source(bytes);
  FieldReader reader(source);
  Reading reading;
  while (!reader.atEnd()) reading.fields.push_back(reader.readField());
  reading.endAfterEach = reader.atEnd();
  try {
    // Only the failure matters here. The flag stays false when nothing is thrown, and also when
    // the failure carries another code.
    reader.readField();
  } catch (const ServiceFailure& failure) {
    reading.failedPastEnd = failure.code() == FailureCode::inputPastEnd;
  }
  return reading;
}

// The comma is what makes an empty last field: "a,\r\n" gives "a" and an empty one, while "a\r\n"
// would give "a" alone. Line feeds outside quotes are dropped, so they neither end a field nor
// leave a trace in it.
TEST(FieldReader, FieldsFollowTheInputRules) {
  using Fields = std::vector<std::string>;
  const struct {
    std::string_view name;
    // A std::string can hold NUL bytes. The case that has them states its length of 6, since a
    // plain literal would be cut at the first one.
    std::string bytes;
    Fields fields;
  } cases[] = {
      {"two CRLF lines", "first line\r\nsecond\r\n", {"first line", "second"}},
      {"last line without ending", "a\r\nb", {"a", "b"}},
      {"comma splits, leading blanks go", "DRAGON   FLI    123,456 12-22-26\r\n", {"DRAGON   FLI    123", "456 12-22-26"}},
      {"LF alone does not end a field", "one\ntwo\nthree\r\n", {"onetwothree"}},
      {"LF CR is dropped, field goes on", "ab\n\rcd\r\n", {"abcd"}},
      {"CR alone ends a field", "ab\rcd\r", {"ab", "cd"}},
      {"empty lines are empty fields", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"blanks and tabs trimmed in front, blanks only behind", "  \t x \t  \r\n", {"x \t"}},
      {"NUL bytes dropped", std::string("a\0b\0\r\n", 6), {"ab"}},
      {"other bytes kept", "\x01\xff\x7f~\r\n", {"\x01\xff\x7f~"}},
      {"quoted keeps commas and line ends", "\"a, b\r\nc\"  ,next\r\n", {"a, b\r\nc", "next"}},
      {"quoted keeps blanks", "\"  x  \"\r\nz\r\n", {"  x  ", "z"}},
      {"text after a closing quote starts a field", "\"q\"rest\r\n", {"q", "rest"}},
      {"unterminated quote runs to the end", "\"open", {"open"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"Ctrl-Z inside a quote", "\"ab\x1a" "cd\"", {"ab"}},
      {"trailing comma leaves an empty field", "a,\r\n", {"a", ""}},
      {"comma then blanks then end", "a,  \r\n", {"a", ""}},
  };
  for (const auto& c : cases) {
    const Reading reading = readAll(c.bytes);
    EXPECT_EQ(reading.fields, c.fields) << c.name;
    EXPECT_TRUE(reading.endAfterEach) << c.name;
    EXPECT_TRUE(reading.failedPastEnd) << c.name;
  }
}

TEST(FieldReader, NothingButBlanksFailsPastEnd) {
  // Here readField has to find the end by itself, without atEnd before it. Leading blanks are
  // skipped first, and what stands behind Ctrl-Z is never reached.
  for (std::string_view bytes : {"", "   ", "\x1a" "abc", "  \x1a"}) {
    MemorySource source(bytes);
    FieldReader reader(source);
    try {
      reader.readField();
      ADD_FAILURE() << "read past the end of " << ::testing::PrintToString(std::string(bytes));
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::inputPastEnd);
    }
  }
}

TEST(FieldReader, FourLinesReadFiveTimesFailsOnTheFifth) {
  MemorySource source("1\r\n2\r\n3\r\n4\r\n");
  FieldReader reader(source);
  // Four reads use up the source; the last line ending closes the fourth field and does not open
  // an empty fifth.
  for (int i = 0; i < 4; ++i) reader.readField();
  EXPECT_THROW(reader.readField(), ServiceFailure);
}

TEST(FieldReader, FieldsCrossTheReadBufferBoundary) {
  std::string bytes;
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) {
    // The lengths vary by up to 36 characters, so in the nearly 9000 bytes a buffer's edge can
    // fall at different places within a record.
    want.push_back("record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x'));
    bytes += want.back() + "\r\n";
  }
  EXPECT_EQ(readAll(bytes).fields, want);
}

TEST(FieldReader, OverlongFieldIsCutToTheStringLimitAndTheNextFieldIsIntact) {
  const std::string longText(FieldReader::longestField + 5000, 'L');
  // The 40000 tabs in front are skipped and must not count towards the limit. What exceeds the
  // limit is read and dropped up to the line ending; left in place, the surplus would come back as
  // a field before "after".
  const Reading unquoted = readAll(std::string(40000, '\t') + longText + "\r\nafter\r\n");
  // A fatal check, because the lines below index both fields.
  ASSERT_EQ(unquoted.fields.size(), 2u);
  EXPECT_EQ(unquoted.fields[0], std::string(FieldReader::longestField, 'L'));
  EXPECT_EQ(unquoted.fields[1], "after");

  // In quotes the surplus is dropped up to the closing quote, so the comma behind it still
  // separates the fields.
  const Reading quoted = readAll("\"" + longText + "\",after\r\n");
  ASSERT_EQ(quoted.fields.size(), 2u);
  EXPECT_EQ(quoted.fields[0].size(), FieldReader::longestField);
  EXPECT_EQ(quoted.fields[1], "after");
}

}  // namespace
}  // namespace movirak
