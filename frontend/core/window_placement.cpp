/*
 * Pure arithmetic on rectangles and positions for choosing where the window opens. A saved
 * position is converted to pixels, can be tested against the work areas, and can be replaced by a
 * centred one.
 */
#include "frontend/core/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

bool CaptionReachable(const Rect& outer, int caption_height,
                      const std::vector<Rect>& work_areas, int min_width) {
  const int top = outer.y;
  const int bottom = outer.y + std::max(caption_height, 1);
  for (const Rect& area : work_areas) {
    const int left = std::max(outer.x, area.x);
    const int right = std::min(outer.x + outer.width, area.x + area.width);
    const int high =
        std::min(bottom, area.y + area.height) - std::max(top, area.y);
    // Each work area is tested alone, so pieces on two monitors are not added up. Doubling avoids
    // rounding: of a 31-pixel caption, 16 visible rows pass and 15 do not.
    if (right - left >= min_width && 2 * high >= bottom - top) return true;
  }
  return false;
}

Point CentredIn(const Rect& area, Size size) {
  return Point{area.x + (area.width - size.width) / 2,
               area.y + (area.height - size.height) / 2};
}

Point DevicePosition(const ScreenPosition& saved, int dpi_x, int dpi_y) {
  if (saved.dpi > 0) return saved.point;
  // Rounded half away from zero, as MulDiv does; a hand-edited number far
  // off every screen stays far off instead of wrapping round.
  auto scale = [](int logical, int dpi) {
    const int64_t scaled = static_cast<int64_t>(logical) * dpi;
    // Division truncates towards zero, so half of 96 is added with the number's own sign: 10 at
    // 120 dpi is 12.5 and gives 13, and -10 gives -13.
    const int64_t rounded = (scaled + (scaled < 0 ? -48 : 48)) / 96;
    return static_cast<int>(
        std::clamp<int64_t>(rounded, std::numeric_limits<int>::min(),
                            std::numeric_limits<int>::max()));
  };
  return Point{scale(saved.point.x, dpi_x), scale(saved.point.y, dpi_y)};
}
