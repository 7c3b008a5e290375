// The checks the form must pass before a run, and where the page will be.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"
#include "frontend/core/ui_text.h"

// Spaces trimmed; empty gives "index"; one final ".html" in any letter case
// is dropped (the result may then be empty).
std::string OutputBaseName(Platform& platform, std::string_view text);

// The message for what makes base_name unusable as the page's file name in
// the source folder (a folder in it, a character Windows refuses, a device
// name) in language; empty when it is fine.
std::string OutputNameProblem(Platform& platform, std::string_view language,
                              std::string_view base_name);

// Where the engine will write the page; empty without a source folder.
std::string OutputHtmlPath(FrontEndState& state);

// Empty stays empty; a path ending in "\" or "/" stays; else "\" is added.
std::string WithTrailingSeparator(std::string_view path);

// Empty, or "#" and six hex digits, after trimming spaces.
bool IsValidBackgroundCode(std::string_view code);

// True when the form may be run; otherwise the first problem has been shown
// in a message box.
bool ValidateInputs(FrontEndState& state);
