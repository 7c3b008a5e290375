#include "frontend/core/front_end.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "frontend/core/engine_runner.h"
#include "frontend/core/form_controls.h"
#include "frontend/core/help_window.h"
#include "frontend/core/main_window.h"
#include "frontend/core/open_html.h"
#include "frontend/core/settings.h"
#include "frontend/core/ui_text.h"
#include "frontend/core/window_title.h"

namespace {

constexpr int kEventWaitMs = 25;
// Looking for the page touches the disk, so the idle loop does it rarely.
constexpr int64_t kRefreshIntervalMs = 400;

void PickSource(FrontEndState& state) {
  const std::string folder = state.window->PickFolder(
      UiText(state, Ui::PickSrc), state.SourceDirectory);
  if (folder.empty()) return;
  SetSourceDirectory(state, folder);
  RefreshOpenHtml(state);
  EndOutcomeTitle(state);
}

// A script's empty "%1" or a shortcut's "" is handed over as an item that
// names nothing; it must neither choose nor clear the folder, nor count.
std::vector<std::string> NamedItems(const std::vector<std::string>& paths) {
  std::vector<std::string> named;
  for (const std::string& path : paths) {
    if (!TrimSpaces(path).empty()) named.push_back(path);
  }
  return named;
}

// Of several items the title says which folder was taken, until the form
// changes.
void NoteSeveralItems(FrontEndState& state, size_t count) {
  if (count < 2) return;
  state.ShownOutcome = FrontEndState::Outcome::SeveralDropped;
  state.DroppedCount = static_cast<int>(count);
  ShowWindowTitle(state);
}

// A folder dropped from Explorer is chosen as the "..." button would choose
// it; a dropped file stands for its folder.
void TakeDroppedPaths(FrontEndState& state,
                      const std::vector<std::string>& dropped) {
  const std::vector<std::string> paths = NamedItems(dropped);
  if (paths.empty()) return;
  if (state.Running) {
    // Changing the folder under a running engine would make the form and
    // the page disagree; the user is told rather than ignored.
    state.window->ShowMessage(MessageKind::Information,
                              UiText(state, Ui::Notice),
                              UiText(state, Ui::MsgBusyDrop));
    return;
  }
  SetSourceDirectory(state, ChosenFolder(*state.platform, paths));
  RefreshOpenHtml(state);
  EndOutcomeTitle(state);
  NoteSeveralItems(state, paths.size());
}

void Dispatch(FrontEndState& state, const WindowEvent& event) {
  if (event.type == WindowEvent::Type::Dropped) {
    TakeDroppedPaths(state, event.paths);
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
      if (state.Running) {
        StopGeneration(state);
      } else {
        StartGeneration(state);
      }
      return;
    default:
      break;
  }
  if (!event.changed) return;
  EndOutcomeTitle(state);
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

bool BuildMainWindow(FrontEndState& state) {
  WindowSystem& window = *state.window;
  if (!window.OpenMainWindow(kMainClientSize, UiText(state, Ui::WindowTitle),
                             state.HasSavedPosition,
                             {{state.SavedX, state.SavedY}, state.SavedDpi})) {
    return false;
  }
  window.ApplyToolWindowStyle();
  window.MakeTopmost();
  window.ClearClassIcons();
  window.LoadControlFont("맑은 고딕", 9);

  for (const ControlRow& row : FormControls()) {
    const std::string text =
        row.label ? UiText(state, *row.label) : std::string(row.fixed_text);
    window.CreateControl(row.control, row.kind, row.rect, text);
    for (const char* item : row.items) window.AddItem(row.control, item);
    if (!row.items.empty()) window.SelectItem(row.control, 0);
  }

  SetSourceDirectory(state, DefaultSourceDirectory(state));
  LoadSettings(state);
  if (const std::vector<std::string> items = NamedItems(state.StartItems);
      !items.empty()) {
    SetSourceDirectory(state, ChosenFolder(*state.platform, items));
    NoteSeveralItems(state, items.size());
  }
  ApplyLanguage(state);
  ThemeFromBackground(state);
  RefreshOpenHtml(state);
  // The read-only source field comes first in the tab order but takes no
  // typing; the keyboard starts in the first field that does, from the
  // moment the window is seen.
  window.FocusControl(Control::OutputField);
  window.ShowMainWindow();
  return true;
}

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
  state.StartItems = platform.Arguments();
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
