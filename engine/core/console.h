// Console output of the engine: time-stamped log lines, plain lines, the
// banner, the settings block, the help and the version.
#pragma once

#include <string>
#include <string_view>

struct EngineState;

void PrintText(EngineState& engine, std::string_view text);
void PrintLine(EngineState& engine, std::string_view text);
// "[yyyy-mm-dd hh:ii:ss] " + text; nothing in quiet mode.
void LogLine(EngineState& engine, std::string_view text);

void PrintBanner(EngineState& engine);
void PrintSettings(EngineState& engine);
void PrintHelp(EngineState& engine);
void PrintVersion(EngineState& engine);

// The heading without trailing colons (and spaces before them).
std::string HeadingText(std::string_view text);
