// What the Win32 platform and its output file share: the path forms both
// use and the identity of a file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/win32/long_path.h"

// True when the system reads the path as a device (NUL, CON, COM1,
// \\.\pipe\...): such a target is written as it is, never replaced.
bool IsDevicePath(std::string_view path);

// Identity and link count of what a \\?\ path leads to, and its own name.
bool QueryFileIdentity(const std::wstring& path, FileIdentity* out);

// True while the process of that id runs, or when that cannot be told
// (another user's process): a reused id keeps a file, which errs on the
// side of keeping it.
bool ProcessMayRun(uint64_t process_id);

// Removes every temporary file in `folder` that no live writer holds,
// whatever target it was written for.
void RemoveLeftoverTemporariesIn(std::string_view folder);

// What of a target that is replaced is kept: its settings (attributes,
// security) through ReplaceFileW, or nothing, by a rename over it.
enum class OldFile { kKeepSettings, kKeepNothing };

// The Win32 OutputFile.
std::unique_ptr<OutputFile> CreateWin32OutputFile(std::string_view path,
                                                  OldFile old_file);
