/*
 * Writes the engine's console output through the platform. PrintText and PrintLine pass their text
 * through Shown, which replaces control characters where the console would act on them; LogLine
 * puts a time stamp in front and hands over to PrintLine. The banner, settings and help are built
 * from these, with wording from the message catalogue, so the platform must be set and the
 * catalogue loaded first. Only LogLine and PrintSettings check quiet mode themselves; callers of
 * the others decide whether to print at all.
 */
#include "engine/core/console.h"

#include "common/clock.h"
#include "common/text.h"
#include "engine/core/engine_state.h"

#ifndef VISTRANE_CONTACT
// A build may define this itself; it is appended to a std::string in PrintBanner, so it has to be
// a string literal.
#define VISTRANE_CONTACT ""
#endif

namespace {

// One help line in both languages, kept side by side so that an option cannot be added in one
// language only. The views refer to literals, which live as long as the program.
struct OptionLine {
  std::string_view english;
  std::string_view korean;
};

// Twelve main options, then the two system options. The column alignment
// differs slightly between the languages; it is kept as it stands.
constexpr OptionLine kOptionLines[] = {
    {"  -s, --src <path>         Source directory (default: current folder)",
     "  -s, --src <경로>         스캔할 디렉토리 (기본: 현재 폴더)"},
    {"  -o, --out <filename>     Output HTML filename (default: index.html)",
     "  -o, --out <파일명>       출력 HTML 파일명 (기본: index.html)"},
    {"  -e, --ext <extensions>   File extensions (default: png, "
     "comma-separated)",
     "  -e, --ext <확장자>       포함할 확장자 (기본: png, 콤마 구분)"},
    {"  -t, --thumb-size <px>    Thumbnail size (default: 100)",
     "  -t, --thumb-size <px>  썸네일 크기 (기본: 100)"},
    {"  -b, --bg-color <hex>     Background color (default: #E6E6FA)",
     "  -b, --bg-color <hex>   배경 색상 (기본: #E6E6FA)"},
    {"  --theme <theme>          Color theme (light/dark, default: light)",
     "  --theme <테마>           색상 테마 (light/dark, 기본: light)"},
    {"  --title <title>          Page title (default: Image Gallery)",
     "  --title <제목>           페이지 제목 (기본: 이미지 갤러리)"},
    {"  -l, --lang <code>        Language (auto/en/ko, default: auto)",
     "  -l, --lang <코드>        언어 (auto/en/ko, 기본: auto)"},
    {"  -p, --per-page <num>     Images per page (default: 10)",
     "  -p, --per-page <수>      페이지당 이미지 수 (기본: 10)"},
    {"  --report-theme <theme>   Report theme (dark/light, default: dark)",
     "  --report-theme <테마>    리포트 테마 (dark/light, 기본: dark)"},
    {"  --thumbnails             Write thumbnails into <page>_files beside "
     "the page",
     "  --thumbnails             페이지 옆 <페이지>_files 폴더에 썸네일 작성"},
    {"  --no-previews            Thumbnails from the photos, never their "
     "previews",
     "  --no-previews            사진 안의 미리보기 대신 사진에서 썸네일 작성"},
    {"  -q, --quiet              Suppress all console output (for batch)",
     "  -q, --quiet              모든 콘솔 출력 생략 (배치용)"},
    {"  -h, --help               Print this help and exit",
     "  -h, --help               이 도움말 출력 후 종료"},
    {"  -v, --version            Print version only and exit",
     "  -v, --version            버전만 출력 후 종료"},
};
// Index of the first system option: entries 0 to 12 are main options and entry 13 is --help.
// PrintHelp puts the second heading there, so a new main option must go before it and raise this
// number.
constexpr size_t kMainOptionCount = 13;

// On a terminal, a name holding control sequences would retitle or clear
// it; the messages themselves hold none, so whole lines are made safe.
std::string Shown(EngineState& engine, std::string_view text) {
  // Where the console does not act on controls the bytes go out unchanged, even those that are not
  // UTF-8.
  if (!engine.platform->ConsoleActsOnControls()) return std::string(text);
  return TerminalSafeText(text);
}

}  // namespace

// Adds no line end and does not flush, so a following call continues the same line.
void PrintText(EngineState& engine, std::string_view text) {
  engine.platform->ConsoleWrite(Shown(engine, text));
}

void PrintLine(EngineState& engine, std::string_view text) {
  Platform& platform = *engine.platform;
  std::string line = Shown(engine, text);
  // Appended after Shown, which would otherwise turn the line end itself into U+FFFD, as it is a
  // control character too.
  line.append(platform.LineEnd());
  platform.ConsoleWrite(line);
  // Flushing after each line makes progress visible while a long run is still working.
  platform.ConsoleFlush();
}

void LogLine(EngineState& engine, std::string_view text) {
  if (engine.options.quiet) return;
  // Only the mask goes through FormatTime; the text is appended afterwards, so a file name holding
  // "%dd" is logged as it is.
  std::string line =
      FormatTime("[%yyyy-%mm-%dd %hh:%ii:%ss] ", engine.platform->Now());
  line.append(text);
  PrintLine(engine, line);
}

// Works from the end, dropping a colon and then the spaces before it until neither is left: "Usage
// : :" becomes "Usage :" and then "Usage". A text of colons alone gives an empty heading.
// PrintHelp can then add exactly one colon, whatever the catalogue text ends with.
std::string HeadingText(std::string_view text) {
  std::string_view heading = TrimSpaces(text);
  while (!heading.empty() && heading.back() == ':') {
    heading.remove_suffix(1);
    while (!heading.empty() && heading.back() == ' ') heading.remove_suffix(1);
  }
  return std::string(heading);
}

void PrintBanner(EngineState& engine) {
  engine.platform->ConsoleSetColour(ConsoleColour::kLightCyan);
  // PrintText leaves the line open, so the version can follow the name on the same line in another
  // colour.
  PrintText(engine, "Vistrane");
  engine.platform->ConsoleSetColour(ConsoleColour::kBrightWhite);
  PrintLine(engine, std::string(" v") + kVersionText);
  PrintLine(engine, engine.Text(Msg::HelpDescription));
  PrintLine(engine, engine.Text(Msg::ConsoleBuild) +
                        FormatTime("%yyyy-%mm-%dd", engine.platform->Now()) +
                        "  " + VISTRANE_CONTACT);
  // The colour stays set on the console until changed, so it is put back before the remaining
  // lines and whatever is printed later.
  engine.platform->ConsoleSetColour(ConsoleColour::kNormal);
  PrintLine(engine, "");
  // The label tells whether the language was detected or chosen, while the value is that of the
  // catalogue text really loaded, "en" or "ko", not the option as typed.
  PrintLine(engine, (engine.languageAutoDetected
                         ? engine.Text(Msg::ConsoleDetectedLang)
                         : engine.Text(Msg::ConsoleSelectedLang)) +
                        engine.catalogue.language);
  PrintLine(engine, "");
}

void PrintSettings(EngineState& engine) {
  if (engine.options.quiet) return;
  const EngineOptions& o = engine.options;
  PrintLine(engine, engine.Text(Msg::CommandLineOptions));
  PrintLine(engine, "  --src: " + o.sourceDir);
  PrintLine(engine, "  --out: " + o.outputPath);
  PrintLine(engine, "  --ext: " + o.extensionList);
  PrintLine(engine, "  --per-page: " + std::to_string(o.perPage));
  PrintLine(engine, o.reportTheme == ReportTheme::kLight
                        ? "  --report-theme: light"
                        : "  --report-theme: dark");
  PrintLine(engine, "  --title: " + o.title);
  // These two are switches without a value, so they are listed only when they differ from the
  // default behaviour; --no-previews is stored inverted, as usePreviews.
  if (o.thumbnails) PrintLine(engine, "  --thumbnails");
  if (!o.usePreviews) PrintLine(engine, "  --no-previews");
  PrintLine(engine, "");
}

void PrintHelp(EngineState& engine) {
  // Copied into a string at once, because LastPathComponent returns a view into the path it was
  // given, which may be a temporary that ends with this statement.
  const std::string program(LastPathComponent(engine.platform->ProgramPath()));
  const std::string usage = HeadingText(engine.Text(Msg::HelpUsage));
  const std::string main_options =
      HeadingText(engine.Text(Msg::HelpMainOptions));
  const std::string system_options =
      HeadingText(engine.Text(Msg::HelpSystemOptions));
  const std::string exit_code = HeadingText(engine.Text(Msg::HelpExitCode));
  const std::string examples = HeadingText(engine.Text(Msg::HelpExamples));
  // The option lines are not in the catalogue, so their language is taken from the catalogue
  // loaded last, to match the headings around them.
  const bool korean = engine.catalogue.language == "ko";

  PrintBanner(engine);
  PrintLine(engine,
            usage + ": " + program + (korean ? " [옵션]" : " [options]"));
  PrintLine(engine, "");
  PrintLine(engine, main_options + ":");
  for (size_t i = 0; i < std::size(kOptionLines); ++i) {
    // Checked before the entry is printed, so the blank line and the system heading come between
    // entries 12 and 13.
    if (i == kMainOptionCount) {
      PrintLine(engine, "");
      PrintLine(engine, system_options + ":");
    }
    PrintLine(engine,
              korean ? kOptionLines[i].korean : kOptionLines[i].english);
  }
  PrintLine(engine, "");
  PrintLine(engine, exit_code + ":");
  // The numbers are written here and only their meanings come from the catalogue, so a change of
  // exit codes has to be made here as well.
  PrintLine(engine, "  0  " + engine.Text(Msg::ExitCodeSuccess));
  PrintLine(engine, "  1  " + engine.Text(Msg::ExitCodeParamError));
  PrintLine(engine, "  2  " + engine.Text(Msg::ExitCodePathError));
  PrintLine(engine, "  3  " + engine.Text(Msg::ExitCodeOutputError));
  PrintLine(engine, "");
  PrintLine(engine, examples + ":");
  // The examples use the program's own file name, so they stay right when it is renamed; their
  // arguments are the same in both languages.
  PrintLine(engine, "  " + program);
  PrintLine(engine, "  " + program + " -s \"C:\\Photos\" -o gallery.html");
  PrintLine(engine, "  " + program + " -e jpg,png,gif --theme dark -p 20");
}

// The bare version text, with neither a line end nor a flush.
void PrintVersion(EngineState& engine) { PrintText(engine, kVersionText); }
