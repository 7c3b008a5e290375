// Local date and time as plain numbers, and the "%yyyy-%mm-%dd" masks both
// programs format them with.
#pragma once

#include <string>
#include <string_view>

struct LocalTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Replaces %yyyy, %mm, %dd, %hh, %ii and %ss; everything else is copied.
std::string FormatTime(std::string_view mask, const LocalTime& time);
