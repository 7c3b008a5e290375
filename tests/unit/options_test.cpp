/*
 * Feeds argument lists to ParseCommandLine on a fixture engine and checks three results together:
 * the return value, the options left in the engine and the console lines. Parse builds a new
 * engine for each call, so neither an option nor an error line leaks from one case into the next.
 * The colour check is tested directly as well, since it is stricter about blanks than the parser.
 * The defaults test keeps one engine across two calls to show that the second call replaces the
 * source folder.
 */
#include "engine/core/options.h"

#include <gtest/gtest.h>

#include "tests/unit/engine_fixture.h"

namespace {

// Holds its own copies, because the fixture that Parse reads them from is gone once Parse returns.
struct Parsed {
  bool ok;
  EngineOptions options;
  std::vector<std::string> lines;
};

Parsed Parse(std::vector<std::string> arguments) {
  EngineFixture f;
  // Must run before the return statement reads the options and the console, which show what this
  // call did.
  bool ok = ParseCommandLine(f.engine, arguments);
  return {ok, f.engine.options, f.ConsoleLines()};
}

}  // namespace

TEST(IsValidColor, AcceptsThreeOrSixHexDigitsAfterHash) {
  for (const char* good : {"#abc", "#ABC", "#E6E6FA", "#000000", "#1a2B3c"}) {
    EXPECT_TRUE(IsValidColor(good)) << good;
  }
  // Besides wrong lengths, "#12345G" has the right length but a digit out of range, and " #abc"
  // shows that the check itself does not trim. The parser does: "  #abc " is accepted below.
  for (const char* bad : {"", "#", "e6e6fa", "#12345", "#1234567", "#12345G",
                          "red", "#ab", " #abc"}) {
    EXPECT_FALSE(IsValidColor(bad)) << bad;
  }
}

TEST(ParseCommandLine, StoresValuesInTheirStoredForm) {
  Parsed p = Parse({"-s",
                    "C:\\Pics",
                    "--out",
                    "g.html",
                    "-e",
                    "JPG, .png",
                    "-t",
                    "abc",
                    "-p",
                    "20px",
                    "--theme",
                    "DARK",
                    "--title",
                    "My \"Trip\"",
                    "-b",
                    "  #abc ",
                    "--lang",
                    "KO",
                    "--report-theme",
                    "Light",
                    "--no-previews",
                    "-q"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.sourceDir, "C:\\Pics");
  EXPECT_EQ(p.options.outputPath, "g.html");
  EXPECT_EQ(p.options.extensionList, "JPG, .png");
  // A number is read from its leading digits and bad text is no error: "abc" gives 0 and "20px"
  // gives 20.
  EXPECT_EQ(p.options.thumbSize, 0);
  EXPECT_EQ(p.options.perPage, 20);
  EXPECT_EQ(p.options.theme, "dark");
  EXPECT_EQ(p.options.title, "My \"Trip\"");
  // Trimmed and upper-cased, while theme and language are lower-cased; title and extension list
  // stay as typed.
  EXPECT_EQ(p.options.bgColor, "#ABC");
  EXPECT_EQ(p.options.language, "ko");
  EXPECT_EQ(p.options.reportTheme, ReportTheme::kLight);
  EXPECT_FALSE(p.options.usePreviews);
  EXPECT_TRUE(p.options.quiet);
  // Shows that the false above comes from --no-previews and not from the default.
  EXPECT_TRUE(Parse({}).options.usePreviews);
}

TEST(ParseCommandLine, ValueIsTakenWhateverItLooksLike) {
  Parsed p = Parse({"-s", "-o", "--language", "fr", "-l", "auto"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.sourceDir, "-o");
  EXPECT_EQ(p.options.language, "auto");  // the last value wins
}

TEST(ParseCommandLine, EmptyArgumentsAreIgnored) {
  Parsed p = Parse({"", "   ", "-v"});
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.options.showVersion);
  EXPECT_TRUE(p.lines.empty());
}

TEST(ParseCommandLine, RejectsWithOneErrorLine) {
  // A bad option is echoed as typed, blanks included, but a bad value in its stored form: " #12345
  // " comes back trimmed and "Blue" as "blue". An option without its value is named alone.
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{"-S", "x"}, "[T] [Error] Unknown option: -S"},
      {{"--src=x"}, "[T] [Error] Unknown option: --src=x"},
      {{"/unittest"}, "[T] [Error] Unknown option: /unittest"},
      {{"--testall"}, "[T] [Error] Unknown option: --testall"},
      {{"-"}, "[T] [Error] Unknown option: -"},
      {{" -x "}, "[T] [Error] Unknown option:  -x "},
      {{"-s", "x", "-o"}, "[T] [Error] Unknown option: -o"},
      {{"-b", "e6e6fa"}, "[T] [Error] Unknown option: -b E6E6FA"},
      {{"--bg-color", " #12345 "},
       "[T] [Error] Unknown option: --bg-color #12345"},
      {{"-b", ""}, "[T] [Error] Unknown option: -b "},
      {{"--report-theme", "Blue"},
       "[T] [Error] Unknown option: --report-theme blue"},
      {{"--report-theme"}, "[T] [Error] Unknown option: --report-theme"},
      {{"-h", "--bogus"}, "[T] [Error] Unknown option: --bogus"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.arguments);
    EXPECT_FALSE(p.ok) << c.line;
    EXPECT_EQ(p.lines, std::vector<std::string>{c.line});
  }
}

TEST(ParseCommandLine, QuietSilencesOnlyErrorsAfterIt) {
  Parsed before = Parse({"-q", "--bogus"});
  EXPECT_FALSE(before.ok);
  EXPECT_TRUE(before.lines.empty());
  Parsed after = Parse({"--bogus", "-q"});
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.lines.size(), 1u);
}

TEST(ParseCommandLine, StopsAtTheFirstError) {
  Parsed p = Parse({"-t", "5", "--bogus", "-p", "3"});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.options.thumbSize, 5);
  // Parsing ended at --bogus, so -p 3 was not applied, while the earlier -t 5 stays.
  EXPECT_EQ(p.options.perPage, 10);
}

TEST(ApplyDefaultOptions, StartsFromTheWorkingFolder) {
  EngineFixture f;
  f.platform.working_folder = "/home/u/pics";
  ApplyDefaultOptions(f.engine);
  const EngineOptions& o = f.engine.options;
  EXPECT_EQ(o.sourceDir, "/home/u/pics/");
  EXPECT_EQ(o.outputPath, "index.html");
  EXPECT_EQ(o.extensionList, "png");
  EXPECT_EQ(o.thumbSize, 100);
  EXPECT_EQ(o.perPage, 10);
  EXPECT_EQ(o.theme, "light");
  EXPECT_EQ(o.bgColor, "#E6E6FA");
  EXPECT_EQ(o.language, "auto");
  EXPECT_EQ(o.reportTheme, ReportTheme::kDark);

  // The separator has to be set before the call, which appends it to the folder.
  f.platform.separator = '\\';
  f.platform.working_folder = "C:\\pics";
  ApplyDefaultOptions(f.engine);
  EXPECT_EQ(f.engine.options.sourceDir, "C:\\pics\\");
}
