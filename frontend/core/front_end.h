// The front end's entry and its event loop.
#pragma once

#include "frontend/core/front_end_state.h"

// Runs the whole program on the given machine, window system and process
// runner; the process exit code, always 0.
int StartFrontEnd(Platform& platform, WindowSystem& window,
                  ProcessRunner& runner);

// Dispatches events until the window's close request, polling the engine
// after every event and time-out.
void RunEventLoop(FrontEndState& state);
