// Names of the temporary files a target is written to before it replaces
// the target. Whatever the target's length, the name is short (so a legal
// target name never fails for want of room), starts with a dot (hidden on
// POSIX), and
// tells which target it belongs to, so that a later run on that target can
// remove what a killed run left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ".vistrane-<16 hex digits of the target's name>-": what every temporary
// file of one target begins with. Windows passes the name lower-cased, as
// its names are compared.
std::string TemporaryNamePrefix(std::string_view target_name);

// prefix + "<process id>-<serial>.tmp".
std::string TemporaryName(std::string_view prefix, uint64_t process_id,
                          uint64_t serial);

// True for a name made by TemporaryName with this prefix; *process_id
// (when asked for) is then the writer's.
bool IsTemporaryName(std::string_view prefix, std::string_view name,
                     uint64_t* process_id = nullptr);

// True for a name made by TemporaryName for any target.
bool IsAnyTemporaryName(std::string_view name, uint64_t* process_id = nullptr);

// True for "<target name>.vistrane-<process id>-<serial>.tmp", the form
// older builds gave their temporary files and left behind when killed;
// *process_id is then the writer's.
bool IsOlderTemporaryName(std::string_view target_name, std::string_view name,
                          uint64_t* process_id);
