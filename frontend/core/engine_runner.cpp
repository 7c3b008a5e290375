#include "frontend/core/engine_runner.h"

#include "common/text.h"
#include "frontend/core/engine_command_line.h"
#include "frontend/core/form_controls.h"
#include "frontend/core/main_window.h"
#include "frontend/core/open_html.h"
#include "frontend/core/settings.h"
#include "frontend/core/ui_text.h"
#include "frontend/core/validation.h"
#include "frontend/core/window_title.h"

namespace {

// Windows' default double-click time: the second click of a double click
// on Generate is no request to stop the run it has just started.
constexpr int64_t kStopIgnoredForMs = 500;

}  // namespace

std::string LocateEngine(Platform& platform) {
  const std::string working = WithTrailingSeparator(platform.WorkingFolder());
  const std::string candidates[] = {
      platform.ProgramFolder() + "vistrane.exe",
      working + "bin\\vistrane.exe",
      working + "vistrane.exe",
  };
  for (const std::string& candidate : candidates) {
    if (platform.Files().FileExists(candidate)) return candidate;
  }
  return "";
}

void ShowMissingEngineNotice(FrontEndState& state) {
  state.window->ShowMessage(
      MessageKind::Information, UiText(state, Ui::Notice),
      UiText(state, Ui::MsgEngineMissing) +
          "\r\n\r\nPath: " + state.platform->ProgramFolder());
}

void StartGeneration(FrontEndState& state) {
  if (state.Running) return;
  if (state.EnginePath.empty() ||
      !state.platform->Files().FileExists(state.EnginePath)) {
    state.window->ShowMessage(MessageKind::Error, UiText(state, Ui::RunError),
                              UiText(state, Ui::MsgEngineMissing));
    return;
  }
  if (!ValidateInputs(state)) return;
  SaveSettings(state);
  const std::string parameters = BuildCommandLine(state);
  state.Output = EngineOutput();
  state.ShownOutcome = FrontEndState::Outcome::None;
  state.RunStartedMs = state.window->NowMs();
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
    std::string text = UiText(state, Ui::MsgRunFail);
    if (!fits) text += "\r\n" + UiText(state, Ui::MsgCommandTooLong);
    state.window->ShowMessage(MessageKind::Error, UiText(state, Ui::RunError),
                              text);
  }
}

void SetRunning(FrontEndState& state, bool running) {
  WindowSystem& window = *state.window;
  state.Running = running;
  window.SetBusy(running);
  // During a run the one button that acts is Generate, as Stop.
  const ControlRow& generate = RowOf(Control::GenerateButton);
  window.SetText(generate.control, UiText(state, ShownLabel(state, generate)));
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
  for (const ControlRow& row : FormControls()) {
    if (row.locked_while_running)
      state.window->SetEnabled(row.control, enabled);
  }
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
  if (code == 0) state.ShownOutcome = FrontEndState::Outcome::Succeeded;
  SetRunning(state, false);
  if (code != 0) {
    std::string text = UiText(state, Ui::MsgRunFail) +
                       " (ExitCode=" + std::to_string(code) + ")";
    const std::string why = EngineErrorLine(state.Output);
    if (!why.empty()) text += "\r\n" + why;
    const std::string reason = EngineReasonLine(state.Output);
    if (!reason.empty()) text += "\r\n" + reason;
    state.window->ShowMessage(MessageKind::Error, UiText(state, Ui::RunFailed),
                              text);
  }
}

void StopEngine(FrontEndState& state) {
  if (!state.EngineProcess.IsSet()) return;
  state.runner->Terminate(state.EngineProcess);
  state.runner->Release(state.EngineProcess);
  state.EngineProcess = ProcessHandle();
}

void StopGeneration(FrontEndState& state) {
  if (!state.Running) return;
  if (state.window->NowMs() - state.RunStartedMs < kStopIgnoredForMs) return;
  StopEngine(state);
  state.ShownOutcome = FrontEndState::Outcome::Stopped;
  SetRunning(state, false);
}
