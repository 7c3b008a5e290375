#include "frontend/core/front_end.h"

#include <string>
#include <vector>

#include "frontend/core/engine_runner.h"
#include "frontend/core/main_window.h"
#include "frontend/core/settings.h"
#include "frontend/core/ui_text.h"

namespace {

constexpr int kEventWaitMs = 25;
// Looking for the page touches the disk, so the idle loop does it rarely.
constexpr int64_t kRefreshIntervalMs = 400;

void PickSource(FrontEndState& state) {
  const std::string folder = state.window->PickFolder(UiText(state, "pick_src"),
                                                      state.SourceDirectory);
  if (folder.empty()) return;
  SetSourceDirectory(state, folder);
  RefreshOpenHtml(state);
  EndSuccessTitle(state);
}

// A folder dropped from Explorer is chosen as the "..." button would choose
// it; a dropped file stands for its folder.
void TakeDroppedPath(FrontEndState& state, const std::string& path) {
  if (state.Running || path.empty()) return;
  SetSourceDirectory(state, FolderOfPath(*state.platform, path));
  RefreshOpenHtml(state);
  EndSuccessTitle(state);
}

void Dispatch(FrontEndState& state, const WindowEvent& event) {
  if (event.type == WindowEvent::Type::Dropped) {
    TakeDroppedPath(state, event.path);
    return;
  }
  switch (event.control) {
    case Control::HelpButton:
      ShowHelp(state);
      return;
    case Control::PickSourceButton:
      PickSource(state);
      return;
    case Control::OpenHtmlButton:
      OpenHtml(state);
      return;
    case Control::GenerateButton:
      StartGeneration(state);
      return;
    default:
      break;
  }
  if (!event.changed) return;
  EndSuccessTitle(state);
  switch (event.control) {
    case Control::OutputField:
      RefreshOpenHtml(state);
      break;
    case Control::ThumbPresetList:
      CopyPreset(state, Control::ThumbPresetList, Control::ThumbField);
      break;
    case Control::CountPresetList:
      CopyPreset(state, Control::CountPresetList, Control::CountField);
      break;
    case Control::ThemeList:
      BackgroundFromTheme(state);
      ThemeFromBackground(state);
      break;
    case Control::BgField:
      ThemeFromBackground(state);
      break;
    case Control::LanguageList:
      ApplyLanguage(state);
      break;
    default:
      break;
  }
}

}  // namespace

void RunEventLoop(FrontEndState& state) {
  WindowSystem& window = *state.window;
  for (;;) {
    const WindowEvent event = window.WaitEvent(kEventWaitMs);
    if (event.type == WindowEvent::Type::CloseRequest) {
      SaveSettings(state);
      StopEngine(state);
      return;
    }
    if (event.type == WindowEvent::Type::ControlEvent ||
        event.type == WindowEvent::Type::Dropped) {
      Dispatch(state, event);
    }
    PollEngine(state);
    const int64_t now = window.NowMs();
    if (!state.Running && now - state.LastRefreshMs > kRefreshIntervalMs) {
      RefreshOpenHtml(state);
      state.LastRefreshMs = now;
    }
  }
}

int StartFrontEnd(Platform& platform, WindowSystem& window,
                  ProcessRunner& runner) {
  FrontEndState state;
  state.platform = &platform;
  state.window = &window;
  state.runner = &runner;
  const std::vector<std::string> arguments = platform.Arguments();
  if (!arguments.empty()) state.StartFolder = arguments.front();
  state.SettingsPath = SettingsFilePath(platform);
  LoadWindowPosition(state);
  state.EnginePath = LocateEngine(platform);
  if (state.EnginePath.empty()) {
    ShowMissingEngineNotice(state);
    return 0;
  }
  if (BuildMainWindow(state)) RunEventLoop(state);
  // A window that closed some other way must not leave the engine running.
  StopEngine(state);
  return 0;
}
