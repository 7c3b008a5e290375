#include "common/command_line.h"

#include <gtest/gtest.h>

using Tokens = std::vector<std::string>;

TEST(SplitCommandLine, SplitsByTheEngineRules) {
  struct Case {
    const char* line;
    Tokens expected;
  } cases[] = {
      {"prog", {"prog"}},
      {"prog  -s   x", {"prog", "-s", "x"}},
      // Only spaces separate; a tab is part of the argument.
      {"prog a\tb", {"prog", "a\tb"}},
      {"\"C:\\Program Files\\v.exe\" -s \"C:\\My Pics\"",
       {"C:\\Program Files\\v.exe", "-s", "C:\\My Pics"}},
      // A backslash before the closing quote does not escape it.
      {"prog --src \"C:\\\" --out x", {"prog", "--src", "C:\\", "--out", "x"}},
      // The character right after a closing quote starts the next argument.
      {"prog \"ab\"cd", {"prog", "ab", "cd"}},
      // Quotes inside an unquoted token are removed and protect spaces.
      {"prog ab\"c d\"e", {"prog", "abc de"}},
      {"prog \"\" x", {"prog", "", "x"}},
      // An unclosed quote runs to the end of the line.
      {"prog \"open ended", {"prog", "open ended"}},
      {"prog --title \"it's\"", {"prog", "--title", "it's"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.expected) << "line: " << c.line;
  }
}
