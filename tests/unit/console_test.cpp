/*
 * Checks the console text helpers against a fake platform that records the written text, the
 * colours and the flushes, so that whole outputs can be compared. An engine test builds its own
 * EngineFixture, sets the options, language or platform state it needs, calls a print function and
 * reads the result back, either as the raw console string or through ConsoleLines. Output
 * accumulates within a fixture, so a later expectation on the same one includes the earlier text.
 * ConsoleLines gives a time stamp as [T], while the raw string keeps it.
 */
#include "engine/core/console.h"

#include <gtest/gtest.h>

#include "common/version.h"
#include "tests/unit/engine_fixture.h"

using Strings = std::vector<std::string>;

// Trailing colons and spaces go however they alternate, and leading spaces go too, so "  a : : "
// ends as "a". Text made of colons alone becomes empty, while the space inside "Exit Code" stays.
TEST(HeadingText, DropsTrailingColonsAndTheirSpaces) {
  struct Case {
    const char* text;
    const char* heading;
  } cases[] = {
      {"Usage:", "Usage"}, {"Exit Code:", "Exit Code"}, {"  a : : ", "a"},
      {"::", ""},          {"No colon", "No colon"},    {"사용법:", "사용법"},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadingText(c.text), c.heading);
}

TEST(LogLine, StampsLocalTimeAndHonoursQuiet) {
  EngineFixture f;
  // Single digits show the padding: month 1 and hour 3 must come out as 01 and 03.
  f.platform.now = {2024, 1, 2, 3, 4, 5};
  LogLine(f.engine, "hello");
  EXPECT_EQ(f.platform.console, "[2024-01-02 03:04:05] hello\n");
  // Quiet silences LogLine but not PrintLine, so "hidden" must be missing below while "shown"
  // follows the first line without a time stamp.
  f.engine.options.quiet = true;
  LogLine(f.engine, "hidden");
  PrintLine(f.engine, "shown");
  EXPECT_EQ(f.platform.console, "[2024-01-02 03:04:05] hello\nshown\n");
}

TEST(PrintLine, EndsLinesTheWayThePlatformDoesAndFlushesEach) {
  EngineFixture f;
  f.platform.separator = '\\';  // the fake's Windows form ends lines CR LF
  PrintLine(f.engine, "a");
  PrintLine(f.engine, "b");
  EXPECT_EQ(f.platform.console, "a\r\nb\r\n");
  // Two calls give two flushes, so a line never waits in a buffer for the next one.
  EXPECT_EQ(f.platform.flushes, 2);
}

TEST(PrintBanner, ShowsProductBuildAndLanguage) {
  EngineFixture f;
  // This flag chooses the label of the language line: "Detected Language" here, the "selected"
  // wording for the second fixture, which leaves it alone.
  f.engine.languageAutoDetected = true;
  PrintBanner(f.engine);
  EXPECT_EQ(f.ConsoleLines(),
            (Strings{std::string("Vistrane v") + kVersionText,
                     "Convert image folder to HTML gallery",
                     std::string("Build: 2024-05-01  ") + VISTRANE_CONTACT, "",
                     "Detected Language: en", ""}));
  // The order counts: the last switch must be back to normal, or whatever is printed after the
  // banner would keep its colour.
  EXPECT_EQ(f.platform.colours,
            (std::vector<ConsoleColour>{ConsoleColour::kLightCyan,
                                        ConsoleColour::kBrightWhite,
                                        ConsoleColour::kNormal}));

  EngineFixture k;
  LoadCatalogue(&k.engine.catalogue, "ko", CatalogueReload::kAlways);
  PrintBanner(k.engine);
  EXPECT_EQ(k.ConsoleLines()[4], "선택된 언어: ko");
}

TEST(PrintSettings, ListsTheActiveConfigurationUnlessQuiet) {
  EngineFixture f;
  f.engine.options.sourceDir = "/p/";
  // Not a bare literal: GCC 12 at -O3 takes that for an overlapping copy.
  f.engine.options.title = std::string("T");
  PrintSettings(f.engine);
  // The empty string at the end is the blank line that closes the block.
  EXPECT_EQ(f.ConsoleLines(),
            (Strings{"Active configuration:", "  --src: /p/",
                     "  --out: index.html", "  --ext: png", "  --per-page: 10",
                     "  --report-theme: dark", "  --title: T", ""}));
  EngineFixture q;
  q.engine.options.quiet = true;
  PrintSettings(q.engine);
  EXPECT_EQ(q.platform.console, "");
}

TEST(PrintHelp, PrintsTheWholeHelpInTheCatalogueLanguage) {
  EngineFixture f;
  // Only the last part of the path is shown, in the usage line and in the examples alike.
  f.platform.program_path = "C:\\tools\\vistrane.exe";
  f.engine.options.quiet = true;  // help is printed regardless
  PrintHelp(f.engine);
  Strings lines = f.ConsoleLines();
  Strings expected_tail = {
      "Usage: vistrane.exe [options]",
      "",
      "Main options:",
      "  -s, --src <path>         Source directory (default: current folder)",
      "  -o, --out <filename>     Output HTML filename (default: index.html)",
      "  -e, --ext <extensions>   File extensions (default: png, "
      "comma-separated)",
      "  -t, --thumb-size <px>    Thumbnail size (default: 100)",
      "  -b, --bg-color <hex>     Background color (default: #E6E6FA)",
      "  --theme <theme>          Color theme (light/dark, default: light)",
      "  --title <title>          Page title (default: Image Gallery)",
      "  -l, --lang <code>        Language (auto/en/ko, default: auto)",
      "  -p, --per-page <num>     Images per page (default: 10)",
      "  --report-theme <theme>   Report theme (dark/light, default: dark)",
      "  --thumbnails             Write thumbnails into <page>_files beside "
      "the page",
      "  --no-previews            Thumbnails from the photos, never their "
      "previews",
      "  -q, --quiet              Suppress all console output (for batch)",
      "",
      "System options:",
      "  -h, --help               Print this help and exit",
      "  -v, --version            Print version only and exit",
      "",
      "Exit Code:",
      "  0  Success",
      "  1  Parameter error",
      "  2  Path error (source directory not found)",
      "  3  Output error (failed to create HTML file)",
      "",
      "Examples:",
      "  vistrane.exe",
      "  vistrane.exe -s \"C:\\Photos\" -o gallery.html",
      "  vistrane.exe -e jpg,png,gif --theme dark -p 20",
  };
  // The 6 lines ahead of the tail are the banner. This has to stop the test on a mismatch, because
  // begin() + 6 below is valid only if those lines exist.
  ASSERT_EQ(lines.size(), 6 + expected_tail.size());
  EXPECT_EQ(lines[0], std::string("Vistrane v") + kVersionText);
  EXPECT_EQ(Strings(lines.begin() + 6, lines.end()), expected_tail);

  EngineFixture k;
  LoadCatalogue(&k.engine.catalogue, "ko", CatalogueReload::kAlways);
  PrintHelp(k.engine);
  Strings korean = k.ConsoleLines();
  // Entry i of the English list above sits at korean[6 + i]: "Exit Code:" is entry 21, hence
  // korean[27]. An option added to the help moves the indexes after it. No program path is set
  // here, so the name shown is plain "vistrane".
  EXPECT_EQ(korean[6], "사용법: vistrane [옵션]");
  EXPECT_EQ(korean[8], "주요 옵션:");
  EXPECT_EQ(korean[12], "  -t, --thumb-size <px>  썸네일 크기 (기본: 100)");
  EXPECT_EQ(korean[19],
            "  --thumbnails             페이지 옆 <페이지>_files 폴더에 썸네일 "
            "작성");
  EXPECT_EQ(
      korean[20],
      "  --no-previews            사진 안의 미리보기 대신 사진에서 썸네일 "
      "작성");
  EXPECT_EQ(korean[23], "시스템 옵션:");
  // This heading is the same in both languages; the descriptions under it are translated.
  EXPECT_EQ(korean[27], "Exit Code:");
  EXPECT_EQ(korean[29], "  1  파라미터 오류");
  EXPECT_EQ(korean[33], "예시:");
}

TEST(PrintVersion, IsTheBareVersion) {
  EngineFixture f;
  PrintVersion(f.engine);
  // Compared with the raw string, so even a line end after the version would fail.
  EXPECT_EQ(f.platform.console, kVersionText);
}

TEST(PrintLine, ShowsControlsInNamesOnlyWhenTheConsoleWouldObeyThem) {
  // Three control bytes, ESC, BEL and ESC, in sequences by which a terminal would set its title
  // and clear the screen. On a terminal each becomes one replacement character, and the printable
  // rest stays readable.
  const std::string hostile = "/p/\x1b]0;owned\x07\x1b[2J/";
  const std::string replacement = "\xEF\xBF\xBD";
  for (bool terminal : {true, false}) {
    EngineFixture f;
    f.platform.terminal = terminal;
    f.engine.options.sourceDir = hostile;
    PrintSettings(f.engine);
    // The literal is split because a hex escape takes every hex digit that follows: "\x9b2J" would
    // read as \x9b2.
    LogLine(f.engine, f.engine.Text(Msg::ScanFolder) +
                          "\x9b"
                          "2J/");
    Strings lines = f.ConsoleLines();
    ASSERT_GE(lines.size(), 2u);
    if (terminal) {
      EXPECT_EQ(lines[1], "  --src: /p/" + replacement + "]0;owned" +
                              replacement + replacement + "[2J/");
      EXPECT_EQ(lines.back(), "[T] Scanning: " + replacement + "2J/");
      // The line ends are the console's own and stay.
      EXPECT_EQ(f.platform.console.find('\x1b'), std::string::npos);
    } else {
      // Redirected output keeps the name's bytes.
      EXPECT_EQ(lines[1], "  --src: " + hostile);
      EXPECT_EQ(lines.back(),
                "[T] Scanning: \x9b"
                "2J/");
    }
  }
}
