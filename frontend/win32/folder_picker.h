// The shell's folder picker, new style with an edit box.
#pragma once

#include <windows.h>

#include <string>

// The chosen folder with a trailing backslash; empty when cancelled or when
// the choice is not a file-system folder.
std::string PickFolderWithShell(HWND owner, const std::string& title,
                                const std::string& initial_folder);
