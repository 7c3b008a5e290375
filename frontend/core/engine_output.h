// What the front end learns from the engine's console output while it runs:
// how far the scan and the thumbnails have come, and the lines that say why
// a run failed. The output arrives in pieces of any size (UTF-8, CR LF);
// only the last lines and a few counters are kept, so a run over a huge
// tree costs no memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct EngineOutput {
  std::string pending;      // the start of a line still being written
  std::string last_line;    // last non-empty line, time stamp removed
  std::string last_tagged;  // last line opening with a tag like "[Error]"
  // The last cause the engine gave on its error stream ("vistrane: cannot
  // write ...: Access is denied."), without the program's name.
  std::string last_reason;
  int64_t folders = 0;  // "Scanning" lines so far
  int64_t images = -1;  // the scan's total, -1 until it completes
  // The thumbnails made so far and how many there are to make; -1 until the
  // first thumbnail line.
  int64_t thumbnails_done = -1;
  int64_t thumbnails_total = -1;
};

// Adds a piece of output; complete lines are taken in at once.
void FeedEngineOutput(EngineOutput* output, std::string_view bytes);

// Takes in a last line that has no line end (the process has ended).
void FinishEngineOutput(EngineOutput* output);

// The engine's own words on why it stopped: its last tagged line, else its
// last line; empty when it printed nothing.
std::string EngineErrorLine(const EngineOutput& output);

// The cause behind that line, fit for a message box: one line, control
// characters shown as U+FFFD, at most a few hundred characters; empty when
// the engine gave none.
std::string EngineReasonLine(const EngineOutput& output);
