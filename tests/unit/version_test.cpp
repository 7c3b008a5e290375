#include "common/version.h"

#include <gtest/gtest.h>

#include <string_view>

// The header is written from the build's project version; this is the one
// place that says which release that must be.
TEST(VersionTest, TextIsTheReleasedVersion) {
  EXPECT_EQ(std::string_view(kVersionText), "0.145");
}
