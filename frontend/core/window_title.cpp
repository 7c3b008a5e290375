/*
 * Builds the main window's title from the form's state and puts it on the window. WindowTitle only
 * reads the state, and a run in progress takes precedence over a stored outcome. Nothing here
 * watches the state, so a change to it shows only after the next ShowWindowTitle call;
 * EndOutcomeTitle clears the outcome and makes that call itself.
 */
#include "frontend/core/window_title.h"

#include "common/text.h"
#include "frontend/core/ui_text.h"

std::string GroupedNumber(int64_t number) {
  const std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped = number < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits left are a multiple of three: for 12345, at i = 2 three
    // remain, giving "12,345". The i > 0 test keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

namespace {

// The name the title gives the chosen source folder: its last name, or the
// whole of a drive root, which has none.
std::string FolderName(const std::string& folder) {
  const std::string_view last = LastPathComponent(folder);
  return last.empty() ? folder : std::string(last);
}

}  // namespace

std::string WindowTitle(const FrontEndState& state) {
  const std::string plain = UiText(state, Ui::WindowTitle);
  const EngineOutput& output = state.Output;
  auto with = [&](Ui id, const std::string& number) {
    return plain + " - " + ReplaceAll(UiText(state, id), "{n}", number);
  };
  // "1 folder", "2 folders".
  auto counted = [&](Ui one, Ui many, int64_t count) {
    return with(count == 1 ? one : many, GroupedNumber(count));
  };
  using Outcome = FrontEndState::Outcome;
  if (state.Running) {
    // Latest stage first: a negative total or image count falls through to the stage before it.
    if (output.thumbnails_total >= 0) {
      return with(Ui::TitleThumbnails,
                  GroupedNumber(output.thumbnails_done) + "/" +
                      GroupedNumber(output.thumbnails_total));
    }
    if (output.images >= 0) {
      return counted(Ui::TitleImagesOne, Ui::TitleImages, output.images);
    }
    if (output.folders > 0) {
      return counted(Ui::TitleScanningOne, Ui::TitleScanning, output.folders);
    }
    return plain + " - " + UiText(state, Ui::TitleRunning);
  }
  switch (state.ShownOutcome) {
    case Outcome::Succeeded:
      if (output.images >= 0) {
        return counted(Ui::TitleDoneOne, Ui::TitleDone, output.images);
      }
      return plain + " - " + UiText(state, Ui::TitleFinished);
    case Outcome::Stopped:
      return plain + " - " + UiText(state, Ui::TitleStopped);
    case Outcome::SeveralDropped:
      // {n} is filled in before {name}, so a folder name containing "{n}" stays intact.
      return ReplaceAll(
          with(Ui::TitleSeveralDropped, GroupedNumber(state.DroppedCount)),
          "{name}", FolderName(state.SourceDirectory));
    case Outcome::None:
      break;
  }
  return plain;
}

void ShowWindowTitle(FrontEndState& state) {
  const std::string title = WindowTitle(state);
  if (state.window->GetText(Control::MainWindow) != title) {
    state.window->SetText(Control::MainWindow, title);
  }
}

void EndOutcomeTitle(FrontEndState& state) {
  if (state.ShownOutcome == FrontEndState::Outcome::None) return;
  // Cleared before the refresh, because WindowTitle reads it.
  state.ShownOutcome = FrontEndState::Outcome::None;
  ShowWindowTitle(state);
}
