// Finding the engine, running it hidden, watching it without waiting,
// reporting a failed run by its exit code, and the page it leaves behind.
#pragma once

#include <string>

#include "frontend/core/front_end_state.h"

inline constexpr Size kHelpClientSize{460, 270};

// The first existing file of: vistrane.exe beside the front end, then
// bin\vistrane.exe and vistrane.exe in the working folder; empty if none.
std::string LocateEngine(Platform& platform);

// The notice shown instead of the window when no engine was found.
void ShowMissingEngineNotice(FrontEndState& state);

// The Generate action: checks, saves the settings, starts one engine run.
void StartGeneration(FrontEndState& state);

// Locks the form for a run, or unlocks it afterwards.
void SetRunning(FrontEndState& state, bool running);
void SetInputsEnabled(FrontEndState& state, bool enabled);

// Notices the end of a run, without waiting, and reports a non-zero code.
void PollEngine(FrontEndState& state);

// Sets the title that WindowTitle gives, when it differs from the shown one.
void ShowWindowTitle(FrontEndState& state);
// Back to the plain title once the form changes after a successful run.
void EndSuccessTitle(FrontEndState& state);

// OpenHtmlButton is enabled exactly when idle and the page exists.
void RefreshOpenHtml(FrontEndState& state);
void OpenHtml(FrontEndState& state);
void ShowHelp(FrontEndState& state);

// Ends a running engine (exit code -1) and lets go of its handle.
void StopEngine(FrontEndState& state);
