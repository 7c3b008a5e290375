// The engine's one straight sequence, from start-up to the exit code.
#pragma once

#include <string>

#include "engine/core/engine_state.h"

// Runs the whole sequence and returns the exit code (0 to 3). main() ends
// the process with it.
int RunEngine(EngineState& engine, const LibraryBlocks& blocks);

// "win11", "win10", "win8.1", "win8", "win7", "winxp" or "unknown".
std::string WindowsVersionName(Platform& platform);

enum ExitCode : int {
  kExitSuccess = 0,
  kExitParamError = 1,
  kExitPathError = 2,
  kExitOutputError = 3,
};
