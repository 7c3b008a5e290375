// The rules that couple the main window's controls to each other (presets,
// theme and background code, the shortened source folder, the language)
// and acting on its lists. The controls themselves are form_controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/front_end_state.h"

// Spaces trimmed, "/" turned into "\", one final "\" dropped except on a
// drive root; stored, shown shortened, full path as tooltip.
void SetSourceDirectory(FrontEndState& state, std::string_view path);

// The folder a dropped or named path stands for, as a full path (a relative
// one is taken from the working folder): an existing file gives the folder
// it is in (with its separator), anything else stays itself.
std::string FolderOfPath(Platform& platform, std::string_view path);

// A path as a full path, relative ones from the working folder; spaces
// trimmed.
std::string FullPathOf(Platform& platform, std::string_view path);

// The folder that several items handed over at once stand for, the same
// for every way in (a drop on the window, Send To, a drop on the program's
// icon): the first that is a folder, else the folder of the first item.
std::string ChosenFolder(Platform& platform,
                         const std::vector<std::string>& paths);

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

// Selects the first item whose text equals value exactly; false (selection
// unchanged) when there is none.
bool SelectItemByText(FrontEndState& state, Control list,
                      std::string_view value);

// Takes the language from LanguageList and relabels the window; the default
// page title follows the language, any other title stays.
void ApplyLanguage(FrontEndState& state);

// The window title and every labelled control, from the table.
void RelabelControls(FrontEndState& state);
