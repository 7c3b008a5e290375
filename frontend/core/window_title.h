// The main window's title: the plain one, during a run with how far the
// engine has come, after a run with its outcome, after a drop of several
// items with which one was taken.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/core/front_end_state.h"

// 12345 as "12,345".
std::string GroupedNumber(int64_t number);

std::string WindowTitle(const FrontEndState& state);

// Sets the title WindowTitle gives, when it differs from the shown one.
void ShowWindowTitle(FrontEndState& state);

// Back to the plain title once the form changes after an outcome was shown.
void EndOutcomeTitle(FrontEndState& state);
