// The front end's entry and its event loop.
#pragma once

#include "frontend/core/front_end_state.h"

// Runs the whole program on the given machine, window system and process
// runner; the process exit code, always 0. The items named as arguments
// (Explorer's Send To, items dropped on the program's icon) choose the
// source folder over the saved one, by the rule a drop on the window
// follows.
int StartFrontEnd(Platform& platform, WindowSystem& window,
                  ProcessRunner& runner);

// Opens the window hidden, creates and fills every control, loads the
// settings and the language and only then shows it. False when the window
// cannot be opened.
bool BuildMainWindow(FrontEndState& state);

// Dispatches events until the window's close request, polling the engine
// after every event and time-out.
void RunEventLoop(FrontEndState& state);
