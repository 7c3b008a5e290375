// The \\?\ form of a UTF-8 path, so files and folders deeper than MAX_PATH
// are reached: the one place every Win32 call that opens a path takes it.
#pragma once

#include <string>
#include <string_view>

std::wstring LongPath(std::string_view path);
