#include "common/version.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// The build writes the header from the project version, the one place a
// release's number is written down. What it must be is whatever a Windows
// version block can carry: one to four numbers, each at most 65535.
TEST(VersionTest, TextIsWhatTheWindowsVersionBlockCarries) {
  const std::string_view text = kVersionText;
  ASSERT_FALSE(text.empty());
  int parts = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot - start);
    ASSERT_FALSE(part.empty()) << text;
    ASSERT_LE(part.size(), 5u) << text;
    for (char c : part) ASSERT_TRUE(c >= '0' && c <= '9') << text;
    EXPECT_LE(std::stoul(std::string(part)), 65535ul) << text;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  EXPECT_LE(parts, 4) << text;
}
