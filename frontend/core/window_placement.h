// Where the main window may open. A tool window has no taskbar button and
// no Alt+Tab entry, so a window opened off every screen (a saved position
// from a monitor that is gone) cannot be reached at all.
#pragma once

#include <vector>

#include "frontend/core/window_system.h"

// True when some work area holds enough of the window's caption strip (the
// top caption_height of outer) to grab it with the mouse: a piece at least
// min_width wide and half the caption high. Any pixel unit, the same for all.
bool CaptionReachable(const Rect& outer, int caption_height,
                      const std::vector<Rect>& work_areas, int min_width);

// The outer top-left that centres a window of size in area.
Point CentredIn(const Rect& area, Size size);

// The outer top-left in the screens' pixels for a saved position: as saved
// when it carries its density, else logical pixels at the system's density
// (dpi_x, dpi_y), as older versions saved it.
Point DevicePosition(const ScreenPosition& saved, int dpi_x, int dpi_y);
