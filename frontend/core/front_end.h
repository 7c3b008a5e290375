// The front end's entry and its event loop.
#pragma once

#include "frontend/core/front_end_state.h"

// Runs the whole program on the given machine, window system and process
// runner; the process exit code, always 0. A folder named as the first
// argument (Explorer's Send To, a folder dropped on the program's icon) is
// chosen as the source folder over the saved one.
int StartFrontEnd(Platform& platform, WindowSystem& window,
                  ProcessRunner& runner);

// Opens the window hidden, creates and fills every control, loads the
// settings and the language and only then shows it. False when the window
// cannot be opened.
bool BuildMainWindow(FrontEndState& state);

// Dispatches events until the window's close request, polling the engine
// after every event and time-out.
void RunEventLoop(FrontEndState& state);
