// The main window: its controls and fixed layout, and the rules that couple
// controls to each other (presets, theme and background code, the shortened
// source folder).
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"

inline constexpr Size kMainClientSize{500, 278};

// Opens the window hidden, creates and fills every control, loads the
// settings and the language and only then shows it. False when the window
// cannot be opened.
bool BuildMainWindow(FrontEndState& state);

// Spaces trimmed, "/" turned into "\", one final "\" dropped except on a
// drive root; stored, shown shortened, full path as tooltip.
void SetSourceDirectory(FrontEndState& state, std::string_view path);

// The folder a dropped or named path stands for: an existing file gives
// the folder it is in (with its separator), anything else stays itself.
std::string FolderOfPath(Platform& platform, std::string_view path);

// The form shown in SourceField: the whole path up to 36 characters, else
// drive, "...", the parent folder's name and the last name.
std::string DisplayPath(std::string_view path);

// The folder of the front end's own program file, normalised like
// SetSourceDirectory does.
std::string DefaultSourceDirectory(FrontEndState& state);

// Puts the list's selected text into the field unless it is empty.
void CopyPreset(FrontEndState& state, Control list, Control field);

// ThemeList "dark"/"light" writes its colour into BgField.
void BackgroundFromTheme(FrontEndState& state);
// BgField selects the theme its colour belongs to, else "none".
void ThemeFromBackground(FrontEndState& state);
