/*
 * Turns the form's values into the parameter string the engine is started with, and joins that to
 * the program path for a length check. StartGeneration builds the parameters first, measures the
 * joined line and starts the engine only if it fits. Free text goes through QuoteValue; numbers
 * and list choices are added bare.
 */
#include "frontend/core/engine_command_line.h"

#include "common/text.h"
#include "frontend/core/validation.h"

std::string QuoteValue(std::string_view value) {
  // Appended piece by piece: GCC 12 at -O3 takes "\"" + std::string for an
  // overlapping copy (-Wrestrict) and the release build would stop.
  std::string quoted = "\"";
  quoted += ReplaceAll(value, "\"", "'");
  quoted += '"';
  return quoted;
}

std::string BuildCommandLine(FrontEndState& state) {
  WindowSystem& window = *state.window;
  auto trimmed = [&](Control control) {
    return std::string(TrimSpaces(window.GetText(control)));
  };
  // Read as an integer and printed back, so no spaces or quotes from the field reach the line.
  auto number = [&](Control control) {
    return std::to_string(ReadInteger(window.GetText(control)));
  };

  std::string line = "--src " + QuoteValue(state.SourceDirectory);
  line += " --out " +
          QuoteValue(OutputBaseName(*state.platform,
                                    window.GetText(Control::OutputField)) +
                     ".html");
  line += " --ext " + QuoteValue(trimmed(Control::ExtensionsField));
  line += " --thumb-size " + number(Control::ThumbField);
  line += " --per-page " + number(Control::CountField);
  line += " --title " + QuoteValue(trimmed(Control::TitleField));
  line += " -b " + QuoteValue(trimmed(Control::BgField));
  const std::string theme = window.GetText(Control::ThemeList);
  // The choice "none" adds no --theme option at all.
  if (theme == "light" || theme == "dark") line += " --theme " + theme;
  line += " --lang " + window.GetText(Control::LanguageList);
  if (window.IsChecked(Control::ThumbnailsCheck)) line += " --thumbnails";
  return line;
}

std::string ProcessCommandLine(std::string_view program,
                               std::string_view parameters) {
  std::string line;
  if (!StartsWith(program, "\"")) line += '"';
  line += program;
  if (!StartsWith(program, "\"")) line += '"';
  line += ' ';
  line += parameters;
  return line;
}

bool CommandLineFits(std::string_view command_line) {
  constexpr size_t kLongestWithNull = 32767;
  // Starts at 1 for the final null. A character above U+FFFF takes two units, so 16,383 of them
  // make 32,767 and still fit.
  size_t units = 1;
  for (char32_t c : DecodeUtf8(command_line)) units += c > 0xFFFF ? 2 : 1;
  return units <= kLongestWithNull;
}
