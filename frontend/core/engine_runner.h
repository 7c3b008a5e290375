// Finding the engine, running it hidden, watching it without waiting,
// stopping it, and reporting a failed run by its exit code and its words.
#pragma once

#include <string>

#include "frontend/core/front_end_state.h"

// The first existing file of: vistrane.exe beside the front end, then
// bin\vistrane.exe and vistrane.exe in the working folder; empty if none.
std::string LocateEngine(Platform& platform);

// The notice shown instead of the window when no engine was found.
void ShowMissingEngineNotice(FrontEndState& state);

// The Generate action: checks, saves the settings, starts one engine run.
void StartGeneration(FrontEndState& state);

// Locks the form for a run (Generate becomes Stop), or unlocks it.
void SetRunning(FrontEndState& state, bool running);
void SetInputsEnabled(FrontEndState& state, bool enabled);

// Notices the end of a run, without waiting, and reports a non-zero code.
void PollEngine(FrontEndState& state);

// Ends a running engine (exit code -1) and lets go of its handle.
void StopEngine(FrontEndState& state);

// The Stop action (GenerateButton during a run): ends the engine, which
// leaves the previous page whole, and unlocks the form at once; the title
// says the run was stopped, and no failure is reported.
void StopGeneration(FrontEndState& state);
