// The form and the window position, kept in vistrane-gui.ini beside the
// front end's own program file from one use to the next.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"

// The program's folder followed by "vistrane-gui.ini".
std::string SettingsFilePath(Platform& platform);

// Reads window_x and window_y; a position counts only with both present.
void LoadWindowPosition(FrontEndState& state);

// Fills the controls from the file; a missing key leaves its control as is.
void LoadSettings(FrontEndState& state);

// Writes the whole file from the controls. Silently false when it cannot be
// written; the previous file then stays as it was.
bool SaveSettings(FrontEndState& state);

// Selects the first item whose text equals value exactly; false (selection
// unchanged) when there is none.
bool SelectItemByText(FrontEndState& state, Control list,
                      std::string_view value);
