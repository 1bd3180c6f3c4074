#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exceptions.h"

namespace vt {
namespace {

// A message for a user is one line: its lines trimmed and joined, empty
// ones left out; a line that introduces the next (ends with ':') is joined
// by a blank; control characters cannot reach the terminal.
TEST(OneLineMessage, JoinsTheLinesOfAMessage) {
  const struct {
    std::string given, expected;
  } cases[] = {
      {"", ""},
      {"one line", "one line"},
      {"  padded  ", "padded"},
      {"first\nsecond", "first; second"},
      {"first\r\nsecond\r\n", "first; second"},
      {"\n\nfirst\n\n\nsecond\n\n", "first; second"},
      {"Нарушена уникальность в слое \"Виды\":\n\"Код\" = 2", "Нарушена уникальность в слое \"Виды\": \"Код\" = 2"},
      {"I/O error\nError while trying to open file\nNo such file",
       "I/O error; Error while trying to open file; No such file"},
      {"\t\n \n", ""},
      {"нет поля a\x1b[31mb\tc", "нет поля a\\x1b[31mb c"},
      {"\x7f\x01", "\\x7f\\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(OneLineMessage(c.given), c.expected) << c.given;
}

}  // namespace
}  // namespace vt
