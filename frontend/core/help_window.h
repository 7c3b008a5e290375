// The Help button: the help window in English, a message box in Korean.
#pragma once

#include "frontend/core/front_end_state.h"

inline constexpr Size kHelpClientSize{460, 270};

void ShowHelp(FrontEndState& state);
