/*
 * Checks that time masks fill with zero-padded fields and that text matching no field stays as
 * written.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

TEST(FormatTime, FillsTheMaskWithPaddedFields) {
  LocalTime t{2024, 5, 1, 4, 3, 9};
  EXPECT_EQ(FormatTime("[%yyyy-%mm-%dd %hh:%ii:%ss] ", t),
            "[2024-05-01 04:03:09] ");
  EXPECT_EQ(FormatTime("%yyyy-%mm-%dd %hh:%ii", t), "2024-05-01 04:03");
  EXPECT_EQ(FormatTime("100% %x", t), "100% %x");
}
