#include "frontend/core/engine_runner.h"

#include "common/text.h"
#include "frontend/core/engine_command_line.h"
#include "frontend/core/main_window.h"
#include "frontend/core/settings.h"
#include "frontend/core/ui_text.h"
#include "frontend/core/validation.h"

std::string LocateEngine(Platform& platform) {
  const std::string working = WithTrailingSeparator(platform.WorkingFolder());
  const std::string candidates[] = {
      platform.ProgramFolder() + "vistrane.exe",
      working + "bin\\vistrane.exe",
      working + "vistrane.exe",
  };
  for (const std::string& candidate : candidates) {
    if (platform.FileExists(candidate)) return candidate;
  }
  return "";
}

void ShowMissingEngineNotice(FrontEndState& state) {
  state.window->ShowMessage(
      MessageKind::Information, UiText(state, "notice"),
      UiText(state, "msg_engine_missing") +
          "\r\n\r\nPath: " + state.platform->ProgramFolder());
}

void StartGeneration(FrontEndState& state) {
  if (state.Running) return;
  if (state.EnginePath.empty() ||
      !state.platform->FileExists(state.EnginePath)) {
    state.window->ShowMessage(MessageKind::Error, UiText(state, "run_error"),
                              UiText(state, "msg_engine_missing"));
    return;
  }
  if (!ValidateInputs(state)) return;
  SaveSettings(state);
  const std::string parameters = BuildCommandLine(state);
  state.Output = EngineOutput();
  state.ShowingSuccess = false;
  // Locked before the start attempt: nothing can be changed or pressed
  // while the process is being created.
  SetRunning(state, true);
  // A line the system would cut loses the options at its end and the
  // engine would run with others than the form shows.
  const bool fits =
      CommandLineFits(ProcessCommandLine(state.EnginePath, parameters));
  if (fits) {
    state.EngineProcess = state.runner->Start(state.EnginePath, parameters,
                                              state.SourceDirectory);
  }
  if (!state.EngineProcess.IsSet()) {
    SetRunning(state, false);
    std::string text = UiText(state, "msg_run_fail");
    if (!fits) text += "\r\n" + UiText(state, "msg_command_too_long");
    state.window->ShowMessage(MessageKind::Error, UiText(state, "run_error"),
                              text);
  }
}

void SetRunning(FrontEndState& state, bool running) {
  WindowSystem& window = *state.window;
  state.Running = running;
  window.SetBusy(running);
  window.SetEnabled(Control::GenerateButton, !running);
  SetInputsEnabled(state, !running);
  ShowWindowTitle(state);
  if (running) {
    window.SetEnabled(Control::OpenHtmlButton, false);
  } else {
    ThemeFromBackground(state);
    RefreshOpenHtml(state);
  }
}

void SetInputsEnabled(FrontEndState& state, bool enabled) {
  static constexpr Control kInputs[] = {
      Control::PickSourceButton, Control::OutputField,
      Control::ExtensionsField,  Control::ThumbField,
      Control::ThumbPresetList,  Control::CountField,
      Control::CountPresetList,  Control::TitleField,
      Control::BgField,          Control::ThemeList,
      Control::LanguageList,     Control::HelpButton,
  };
  for (Control control : kInputs) state.window->SetEnabled(control, enabled);
}

void PollEngine(FrontEndState& state) {
  if (!state.EngineProcess.IsSet()) return;
  ProcessRunner& runner = *state.runner;
  if (!runner.IsValid(state.EngineProcess)) {
    state.EngineProcess = ProcessHandle();
    SetRunning(state, false);
    return;
  }
  // Asked before the output is read: output taken after the process was
  // seen to end is complete.
  const bool running = runner.IsRunning(state.EngineProcess);
  FeedEngineOutput(&state.Output, runner.TakeOutput(state.EngineProcess));
  if (running) {
    ShowWindowTitle(state);
    return;
  }
  FinishEngineOutput(&state.Output);
  const int32_t code = runner.ExitCode(state.EngineProcess);
  runner.Release(state.EngineProcess);
  state.EngineProcess = ProcessHandle();
  state.ShowingSuccess = code == 0;
  SetRunning(state, false);
  if (code != 0) {
    std::string text = UiText(state, "msg_run_fail") +
                       " (ExitCode=" + std::to_string(code) + ")";
    const std::string why = EngineErrorLine(state.Output);
    if (!why.empty()) text += "\r\n" + why;
    state.window->ShowMessage(MessageKind::Error, UiText(state, "run_failed"),
                              text);
  }
}

void ShowWindowTitle(FrontEndState& state) {
  const std::string title = WindowTitle(state);
  if (state.window->GetText(Control::MainWindow) != title) {
    state.window->SetText(Control::MainWindow, title);
  }
}

void EndSuccessTitle(FrontEndState& state) {
  if (!state.ShowingSuccess) return;
  state.ShowingSuccess = false;
  ShowWindowTitle(state);
}

void RefreshOpenHtml(FrontEndState& state) {
  bool page_exists = false;
  if (!state.Running) {
    const std::string page = OutputHtmlPath(state);
    page_exists = !page.empty() && state.platform->FileExists(page);
  }
  state.window->SetEnabled(Control::OpenHtmlButton, page_exists);
}

void OpenHtml(FrontEndState& state) {
  const std::string page = OutputHtmlPath(state);
  if (page.empty() || !state.platform->FileExists(page)) {
    RefreshOpenHtml(state);
    state.window->ShowMessage(MessageKind::Information, UiText(state, "notice"),
                              UiText(state, "msg_no_html"));
    return;
  }
  state.window->OpenDocument(page);
}

void ShowHelp(FrontEndState& state) {
  WindowSystem& window = *state.window;
  const std::string title = UiText(state, "help");
  const std::string body = UiText(state, "help_body");
  if (state.UiLanguage == "en") {
    const Point corner = window.OuterPosition();
    const Size client = window.ClientSize();
    const Point at{corner.x + (client.width - kHelpClientSize.width) / 2,
                   corner.y + (client.height - kHelpClientSize.height) / 2};
    if (window.RunHelpWindow(at, kHelpClientSize, title, body)) return;
  }
  window.ShowMessage(MessageKind::Information, title, body);
}

void StopEngine(FrontEndState& state) {
  if (!state.EngineProcess.IsSet()) return;
  state.runner->Terminate(state.EngineProcess);
  state.runner->Release(state.EngineProcess);
  state.EngineProcess = ProcessHandle();
}
