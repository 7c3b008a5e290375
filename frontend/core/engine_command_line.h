// The parameter string the engine is started with. Its quoting is made for
// the engine's own splitter (common/command_line.h): a quoted value runs to
// the next double quote and backslashes are ordinary characters.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"

// The value in double quotes, each double quote inside turned into "'" so
// it cannot end the value early. Nothing else changes, not even a final
// backslash.
std::string QuoteValue(std::string_view value);

// All options from the form, in the engine's terms.
std::string BuildCommandLine(FrontEndState& state);
