#include "engine/thumbnails/copy_progress.h"

#include <string>

#include "common/clock.h"
#include "engine/core/console.h"

namespace {

// A terminal follows the work closely; a log or the front end's pipe gets
// few lines, so a large folder does not fill it.
constexpr std::chrono::milliseconds kTerminalStep{100};
constexpr std::chrono::milliseconds kRedirectedStep{3000};

}  // namespace

void ShowCopyProgress(EngineState& engine, CopyProgress* progress, size_t done,
                      size_t total, bool finished) {
  if (engine.options.quiet) return;
  Platform& platform = *engine.platform;
  const bool in_place = platform.ConsoleActsOnControls();
  const auto now = std::chrono::steady_clock::now();
  if (!finished && progress->shownOnce &&
      now - progress->lastShown <
          (in_place ? kTerminalStep : kRedirectedStep)) {
    return;
  }
  progress->shownOnce = true;
  progress->lastShown = now;
  const std::string text = engine.Text(Msg::ThumbnailProgress) +
                           std::to_string(done) + "/" + std::to_string(total);
  if (!in_place) {
    LogLine(engine, text);
    return;
  }
  // The line's own start, written past the text check that would show a
  // carriage return as a replacement character.
  if (progress->open) platform.ConsoleWrite("\r");
  const std::string line =
      FormatTime("[%yyyy-%mm-%dd %hh:%ii:%ss] ", platform.Now()) + text;
  if (finished) {
    PrintLine(engine, line);
    progress->open = false;
  } else {
    PrintText(engine, line);
    platform.ConsoleFlush();
    progress->open = true;
  }
}
