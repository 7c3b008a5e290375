// The engine reads its own command line with these rules, and the front end
// quotes its values for exactly these rules, so both live here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a whole command line (program path first) into tokens: spaces
// separate, a token that opens with a double quote runs to the next one,
// quotes elsewhere are dropped, backslashes are ordinary characters.
std::vector<std::string> SplitCommandLine(std::string_view line);
