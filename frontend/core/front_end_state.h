// Everything the front end holds for the whole run of the program. The values
// the user edits live in the controls; only the source folder is kept here
// too, because its field shows a shortened form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/core/engine_output.h"
#include "frontend/core/process_runner.h"
#include "frontend/core/window_system.h"
#include "platform/platform.h"

struct FrontEndState {
  Platform* platform = nullptr;
  WindowSystem* window = nullptr;
  ProcessRunner* runner = nullptr;

  std::string UiLanguage = "en";
  std::string EnginePath;
  std::string SourceDirectory;
  std::string SettingsPath;
  bool Running = false;
  ProcessHandle EngineProcess;
  int64_t LastRefreshMs = 0;
  int SavedX = 0;
  int SavedY = 0;
  // The density the position was saved at; 0 for logical pixels.
  int SavedDpi = 0;
  bool HasSavedPosition = false;

  // What the program's command line names (Send To, items dropped on the
  // program's icon); the folder they stand for wins over the saved one.
  std::vector<std::string> StartItems;
  // What the running engine has said so far.
  EngineOutput Output;
  // The settings file was read as UTF-8 without a byte-order mark and is
  // written back so.
  bool SettingsWithoutMark = false;
  // The title shows the outcome of the last run until the form changes.
  // So do several items dropped or named at start, which folder was taken.
  enum class Outcome { None, Succeeded, Stopped, SeveralDropped };
  Outcome ShownOutcome = Outcome::None;
  int DroppedCount = 0;
  // When the current run started; a press of Stop right after it is the
  // second click of a double click on Generate.
  int64_t RunStartedMs = 0;
};
