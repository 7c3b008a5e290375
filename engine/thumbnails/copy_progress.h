// The console's progress line while copies are made: "Thumbnails: 120/2040"
// (the front end reads it for its window title). On a terminal the line is
// rewritten in place; redirected, a line is written every few seconds and
// one when the work is done.
#pragma once

#include <chrono>
#include <cstddef>

#include "engine/core/engine_state.h"

struct CopyProgress {
  std::chrono::steady_clock::time_point lastShown;
  bool shownOnce = false;
  bool open = false;  // a line rewritten in place still lacks its end
};

// Shows done/total when the last showing is long enough ago, or always with
// `finished`, which also ends the line.
void ShowCopyProgress(EngineState& engine, CopyProgress* progress, size_t done,
                      size_t total, bool finished);
