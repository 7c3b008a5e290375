/*
 * Turns the argument list into the engine's option record, stopping at the first argument it
 * cannot accept. Each argument is looked up in a table of spellings; the parser sets flags itself
 * and passes an option that needs a value, with the argument after it, to ApplyValue. Both write
 * straight into engine.options, so defaults must be applied before parsing: applying them replaces
 * the whole record. After a failure, the options already applied stay set.
 */
#include "engine/core/options.h"

#include "common/text.h"
#include "engine/core/console.h"
#include "engine/core/engine_state.h"

namespace {

enum class OptionKind {
  kSource,
  kOutput,
  kExtensions,
  kThumbSize,
  kBackground,
  kTheme,
  kTitle,
  kLanguage,
  kPerPage,
  kReportTheme,
  kThumbnails,
  kNoPreviews,
  kQuiet,
  kHelp,
  kVersion,
};

struct OptionForm {
  std::string_view form;
  OptionKind kind;
  bool takesValue;
};

// A new row needs its handling too: a case in ApplyValue when it takes a value, a line among the
// flags in ParseCommandLine when it does not.
constexpr OptionForm kOptionForms[] = {
    {"-s", OptionKind::kSource, true},
    {"--src", OptionKind::kSource, true},
    {"-o", OptionKind::kOutput, true},
    {"--out", OptionKind::kOutput, true},
    {"-e", OptionKind::kExtensions, true},
    {"--ext", OptionKind::kExtensions, true},
    {"-t", OptionKind::kThumbSize, true},
    {"--thumb-size", OptionKind::kThumbSize, true},
    {"-b", OptionKind::kBackground, true},
    {"--bg-color", OptionKind::kBackground, true},
    {"--theme", OptionKind::kTheme, true},
    {"--title", OptionKind::kTitle, true},
    {"-l", OptionKind::kLanguage, true},
    {"--lang", OptionKind::kLanguage, true},
    {"--language", OptionKind::kLanguage, true},
    {"-p", OptionKind::kPerPage, true},
    {"--per-page", OptionKind::kPerPage, true},
    {"--report-theme", OptionKind::kReportTheme, true},
    {"--thumbnails", OptionKind::kThumbnails, false},
    {"--no-previews", OptionKind::kNoPreviews, false},
    {"-q", OptionKind::kQuiet, false},
    {"--quiet", OptionKind::kQuiet, false},
    {"-h", OptionKind::kHelp, false},
    {"--help", OptionKind::kHelp, false},
    {"-v", OptionKind::kVersion, false},
    {"--version", OptionKind::kVersion, false},
};

// Matches the whole argument, case included, so "--src=photos" and a joined "-qh" find nothing.
// The result points into the static table and null means unknown.
const OptionForm* FindOption(std::string_view argument) {
  for (const OptionForm& option : kOptionForms) {
    if (option.form == argument) return &option;
  }
  return nullptr;
}

void LogInvalid(EngineState& engine, std::string_view rest) {
  LogLine(engine, engine.Text(Msg::ErrorInvalidOption) + std::string(rest));
}

// Applies one option with its value; false after logging the error line.
bool ApplyValue(EngineState& engine, const OptionForm& option,
                std::string_view typed, const std::string& value) {
  EngineOptions& o = engine.options;
  Platform& platform = *engine.platform;
  switch (option.kind) {
    case OptionKind::kSource:
      o.sourceDir = value;
      break;
    case OptionKind::kOutput:
      o.outputPath = value;
      break;
    case OptionKind::kExtensions:
      o.extensionList = value;
      break;
    case OptionKind::kThumbSize:
      o.thumbSize = ReadInteger(value);
      break;
    case OptionKind::kPerPage:
      o.perPage = ReadInteger(value);
      break;
    case OptionKind::kBackground:
      // Normalized before the check, so " #e6e6fa " is stored as "#E6E6FA", and a rejected color
      // is logged in its normalized form.
      o.bgColor = platform.UpperCase(TrimSpaces(value));
      if (!IsValidColor(o.bgColor)) {
        LogInvalid(engine, std::string(typed) + " " + o.bgColor);
        return false;
      }
      break;
    case OptionKind::kTheme:
      o.theme = platform.LowerCase(value);
      break;
    case OptionKind::kTitle:
      o.title = value;
      break;
    case OptionKind::kLanguage:
      o.language = platform.LowerCase(value);
      break;
    case OptionKind::kReportTheme: {
      std::string lowered = platform.LowerCase(value);
      if (lowered == "light") {
        o.reportTheme = ReportTheme::kLight;
      } else if (lowered == "dark") {
        o.reportTheme = ReportTheme::kDark;
      } else {
        LogInvalid(engine, "--report-theme " + lowered);
        return false;
      }
      break;
    }
    // The parser handles flags before it gets here; they are listed so that the switch names every
    // kind without a default.
    case OptionKind::kThumbnails:
    case OptionKind::kNoPreviews:
    case OptionKind::kQuiet:
    case OptionKind::kHelp:
    case OptionKind::kVersion:
      break;
  }
  return true;
}

}  // namespace

void ApplyDefaultOptions(EngineState& engine) {
  engine.options = EngineOptions();
  std::string folder = engine.platform->WorkingFolder();
  const char separator = engine.Separator();
  // Image names are appended directly to sourceDir, so it must end with a separator: "/photos"
  // becomes "/photos/", while "/" stays as it is. The empty test comes first because back() needs
  // a character.
  if (folder.empty() || folder.back() != separator) folder.push_back(separator);
  engine.options.sourceDir = folder;
}

bool IsValidColor(std::string_view text) {
  // Both lengths count the "#": "#FFF" has 4 and "#E6E6FA" has 7. This also rules out empty text
  // before text[0] is read.
  if (text.size() != 4 && text.size() != 7) return false;
  if (text[0] != '#') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

bool ParseCommandLine(EngineState& engine,
                      const std::vector<std::string>& arguments) {
  EngineOptions& o = engine.options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const OptionForm* option = FindOption(argument);
    if (option == nullptr) {
      // A blank argument is skipped only where an option is expected; after an option that takes a
      // value it becomes that value.
      if (TrimSpaces(argument).empty()) continue;
      LogInvalid(engine, argument);
      return false;
    }
    if (!option->takesValue) {
      if (option->kind == OptionKind::kQuiet) o.quiet = true;
      if (option->kind == OptionKind::kThumbnails) o.thumbnails = true;
      if (option->kind == OptionKind::kNoPreviews) o.usePreviews = false;
      // Help and version only set a flag and parsing goes on, so a bad argument after them still
      // fails the run.
      if (option->kind == OptionKind::kHelp) o.showHelp = true;
      if (option->kind == OptionKind::kVersion) o.showVersion = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      LogInvalid(engine, option->kind == OptionKind::kReportTheme
                             ? std::string_view("--report-theme")
                             : std::string_view(argument));
      return false;
    }
    // The next argument is the value whatever it looks like: "-o -q" sets the output path to "-q"
    // and leaves quiet unset.
    ++i;
    if (!ApplyValue(engine, *option, argument, arguments[i])) return false;
  }
  return true;
}
