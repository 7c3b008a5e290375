/*
 * Expands a date mask in one pass from left to right, trying the field tokens at each "%" and
 * copying what matches none of them.
 */
#include "common/clock.h"

#include <cstdio>

namespace {

void AppendPadded(std::string* out, int value, int width) {
  char buffer[16];
  // The width is a minimum, with zeros in front: 7 at width 2 gives "07", while a longer number is
  // written whole.
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out->append(buffer);
}

}  // namespace

std::string FormatTime(std::string_view mask, const LocalTime& t) {
  struct Field {
    std::string_view token;
    int value;
    int width;
  };
  const Field fields[] = {{"%yyyy", t.year, 4}, {"%mm", t.month, 2},
                          {"%dd", t.day, 2},    {"%hh", t.hour, 2},
                          {"%ii", t.minute, 2}, {"%ss", t.second, 2}};
  std::string out;
  size_t i = 0;
  while (i < mask.size()) {
    bool matched = false;
    if (mask[i] == '%') {
      for (const Field& f : fields) {
        if (mask.compare(i, f.token.size(), f.token) == 0) {
          AppendPadded(&out, f.value, f.width);
          i += f.token.size();
          matched = true;
          break;
        }
      }
    }
    // Also taken by a "%" that starts no token, so "100%" comes out unchanged.
    if (!matched) out.push_back(mask[i++]);
  }
  return out;
}
