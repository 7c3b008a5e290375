// Checks on where the page goes, and what is said when it cannot go there.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/engine_state.h"

// True when writing to `path` would overwrite one of the images: the same
// file, whatever name or link leads to it.
bool OutputIsAnImage(EngineState& engine, std::string_view path,
                     const std::vector<ImageEntry>& images);

// One line on the standard error stream with the system's reason (nothing
// with -q); the console line stays the catalogue's. Returns false, for the
// caller to return.
bool ReportOutputFailure(EngineState& engine, std::string_view path,
                         std::string_view reason, int code);
