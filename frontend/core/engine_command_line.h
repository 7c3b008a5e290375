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

// The whole command line the system is handed: the program path in double
// quotes (unless it already starts with one), one space, the parameters.
std::string ProcessCommandLine(std::string_view program,
                               std::string_view parameters);

// False when the command line is longer than Windows passes to a program
// (32,767 UTF-16 units with the final null); such a line would arrive cut,
// with the options at its end gone.
bool CommandLineFits(std::string_view command_line);
