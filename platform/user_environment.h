// The POSIX conventions for what a user asks of a console program through
// the environment. Pure rules over a lookup, so they are tested without
// touching the process environment.
#pragma once

#include <functional>
#include <string>

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The primary language of the messages locale ("ko", "en", "C", ...),
// empty when nothing is set. GNU order: the first entry of LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG; the first one set and not empty wins.
std::string MessagesLanguage(const EnvironmentLookup& lookup);

// Colours only on a terminal, and not when the user has asked for none:
// NO_COLOR set to any value (even empty), or TERM=dumb.
bool WantsColour(bool is_terminal, const EnvironmentLookup& lookup);
