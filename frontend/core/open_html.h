// The Open HTML button: enabled exactly when no run is active and the page
// exists, and what pressing it does.
#pragma once

#include "frontend/core/front_end_state.h"

void RefreshOpenHtml(FrontEndState& state);

// Opens the page in the browser; a page that is gone is said so.
void OpenHtml(FrontEndState& state);
