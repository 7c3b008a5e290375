// The front end's interface texts in English and Korean, and the choice of
// language. The engine has its own catalogue; the two share nothing.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"
#include "platform/platform.h"

// The text of key in language: Korean for "ko", English otherwise. A key
// that is not in the table comes back unchanged.
std::string UiText(std::string_view language, std::string_view key);
// The same in the state's current language: texts are looked up when they
// are shown, so every message speaks the language of that moment.
std::string UiText(const FrontEndState& state, std::string_view key);

// "ko" when the user's interface language is Korean, else "en".
std::string SystemUiLanguage(Platform& platform);

// Takes the language from LanguageList and relabels the window; the default
// page title follows the language, any other title stays.
void ApplyLanguage(FrontEndState& state);

// 12345 as "12,345".
std::string GroupedNumber(int64_t number);

// The main window's title: the plain one, during a run with how far the
// engine has come, after a successful run with its outcome.
std::string WindowTitle(const FrontEndState& state);

// The window title and every labelled control, from the table.
void RelabelControls(FrontEndState& state);
