/*
 * Shows the help text in the language held by the state: English gets its own window, and any
 * other language, or a help window that reports failure, falls through to a message box.
 */
#include "frontend/core/help_window.h"

#include "frontend/core/ui_text.h"

void ShowHelp(FrontEndState& state) {
  WindowSystem& window = *state.window;
  const std::string title = UiText(state, Ui::Help);
  const std::string body = UiText(state, Ui::HelpBody);
  if (state.UiLanguage == "en") {
    const Point corner = window.OuterPosition();
    const Size client = window.ClientSize();
    // Offsets are half the size difference: a 500 by 278 client puts the help 20 right and 4 down.
    const Point at{corner.x + (client.width - kHelpClientSize.width) / 2,
                   corner.y + (client.height - kHelpClientSize.height) / 2};
    if (window.RunHelpWindow(at, kHelpClientSize, title, body)) return;
  }
  window.ShowMessage(MessageKind::Information, title, body);
}
