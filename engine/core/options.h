// The engine's settings: one record, filled from defaults and the command
// line. There is no configuration file and no environment variable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EngineState;

enum class ReportTheme { kLight, kDark };

struct EngineOptions {
  std::string sourceDir;
  std::string outputPath = "index.html";
  std::string extensionList = "png";
  int64_t thumbSize = 100;
  std::string theme = "light";
  std::string title = "Image Gallery";
  std::string bgColor = "#E6E6FA";
  std::string language = "auto";
  bool quiet = false;
  int64_t perPage = 10;
  // Thumbnails (and copies browsers can show) in a folder beside the page.
  bool thumbnails = false;
  // False: copies are made from the photos themselves, never from a preview
  // a photo carries (an editor may have left an old one in it).
  bool usePreviews = true;
  bool showHelp = false;
  bool showVersion = false;
  ReportTheme reportTheme = ReportTheme::kDark;
};

// Every field at its default; sourceDir is the working folder with a final
// separator.
void ApplyDefaultOptions(EngineState& engine);

// Walks the arguments; false after logging one error line.
bool ParseCommandLine(EngineState& engine,
                      const std::vector<std::string>& arguments);

// "#" and three or six hex digits.
bool IsValidColor(std::string_view text);
