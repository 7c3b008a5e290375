// UTF-8 inside the programs, UTF-16 at the Win32 calls: the one pair of
// conversions every Windows file uses (engine, front end, test tools).
#pragma once

#include <string>
#include <string_view>

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
