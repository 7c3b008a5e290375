/*
 * Enables the button for the generated page and opens that page; the path is worked out afresh
 * each time, so an edited name or folder counts at once.
 */
#include "frontend/core/open_html.h"

#include "frontend/core/ui_text.h"
#include "frontend/core/validation.h"

void RefreshOpenHtml(FrontEndState& state) {
  bool page_exists = false;
  if (!state.Running) {
    const std::string page = OutputHtmlPath(state);
    page_exists = !page.empty() && state.platform->Files().FileExists(page);
  }
  state.window->SetEnabled(Control::OpenHtmlButton, page_exists);
}

void OpenHtml(FrontEndState& state) {
  const std::string page = OutputHtmlPath(state);
  // The page may have vanished since the button was last refreshed.
  if (page.empty() || !state.platform->Files().FileExists(page)) {
    RefreshOpenHtml(state);
    state.window->ShowMessage(MessageKind::Information,
                              UiText(state, Ui::Notice),
                              UiText(state, Ui::MsgNoHtml));
    return;
  }
  state.window->OpenDocument(page);
}
