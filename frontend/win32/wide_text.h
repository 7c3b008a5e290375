// UTF-8 inside the program, UTF-16 at the Win32 calls: the two conversions.
#pragma once

#include <string>
#include <string_view>

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
