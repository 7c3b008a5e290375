// The form and the window position, kept in vistrane-gui.ini beside the
// front end's own program file from one use to the next.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"

// The program's folder followed by "vistrane-gui.ini".
std::string SettingsFilePath(Platform& platform);

// Reads window_x and window_y (and window_dpi, the density they were saved
// at); a position counts only with both coordinates present.
void LoadWindowPosition(FrontEndState& state);

// Fills the controls from the file; a missing key leaves its control as is.
void LoadSettings(FrontEndState& state);

// Writes the whole file from the controls. Silently false when it cannot be
// written; the previous file then stays as it was.
bool SaveSettings(FrontEndState& state);
