/*
 * Checks the option string that the front end hands to the engine, from the quoting of one value
 * up to the length of the whole process line. A form is filled through the fixture, and its state
 * is turned into text. The round trip then splits and parses that text with the engine's own code,
 * so a change on either side that breaks the agreement shows up here. The length checks at the end
 * count UTF-16 units, not bytes.
 */
#include "frontend/core/engine_command_line.h"

#include <gtest/gtest.h>

#include "common/command_line.h"
#include "engine/core/options.h"
#include "frontend/core/validation.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/front_end_fixture.h"

namespace {

TEST(QuoteValue, TurnsDoubleQuotesIntoSingleAndKeepsBackslashes) {
  EXPECT_EQ(QuoteValue(""), "\"\"");
  EXPECT_EQ(QuoteValue("C:\\"), "\"C:\\\"");
  EXPECT_EQ(QuoteValue("My \"Trip\""), "\"My 'Trip'\"");
  EXPECT_EQ(QuoteValue("a b\tc"), "\"a b\tc\"");
}

TEST(BuildCommandLine, InitialFormGivesTheDocumentedString) {
  FrontEndFixture f;
  f.BuildForPhotos();
  EXPECT_EQ(BuildCommandLine(f.state),
            "--src \"C:\\Photos\" --out \"index.html\" --ext \"png, jpg, "
            "jpeg\" --thumb-size 100 --per-page 10 --title \"Image Gallery\" "
            "-b \"#E6E6FA\" --theme light --lang auto");
}

TEST(BuildCommandLine, TrimsFieldsReadsNumbersAndLeavesOutThemeNone) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.Type(Control::OutputField, " Gallery.HTML ");
  f.Type(Control::ExtensionsField, "  jpg,png ");
  f.Type(Control::ThumbField, "12px");
  // A leading dollar sign marks a hexadecimal number: 1 * 16 + 15 gives the 31 expected below.
  f.Type(Control::CountField, " $1F");
  f.Type(Control::TitleField, "  ");
  f.Type(Control::BgField, " #123456 ");
  f.window.Pick(Control::ThemeList, "none");
  f.window.Pick(Control::LanguageList, "ko");
  EXPECT_EQ(BuildCommandLine(f.state),
            "--src \"C:\\Photos\" --out \"Gallery.html\" --ext \"jpg,png\" "
            "--thumb-size 12 --per-page 31 --title \"\" -b \"#123456\" "
            "--lang ko");
}

TEST(BuildCommandLine, ThumbnailsBoxAddsItsOptionOnlyWhenChecked) {
  FrontEndFixture f;
  f.BuildForPhotos();
  EXPECT_EQ(BuildCommandLine(f.state).find("--thumbnails"), std::string::npos);
  f.window.SetChecked(Control::ThumbnailsCheck, true);
  const std::string line = BuildCommandLine(f.state);
  EXPECT_TRUE(line.ends_with(" --theme light --lang auto --thumbnails"))
      << line;
}

struct RoundTrip {
  bool accepted;
  EngineOptions options;
};

// What the engine makes of the line the front end starts it with.
RoundTrip ThroughTheEngine(FrontEndFixture& f) {
  // The program path goes in front so that SplitCommandLine sees a complete process line. It is
  // erased again because ParseCommandLine takes the options alone.
  const std::string line =
      QuoteValue(FrontEndFixture::kEngine) + " " + BuildCommandLine(f.state);
  std::vector<std::string> arguments = SplitCommandLine(line);
  arguments.erase(arguments.begin());
  EngineFixture engine;
  const bool accepted = ParseCommandLine(engine.engine, arguments);
  return {accepted, engine.engine.options};
}

TEST(BuildCommandLine, EngineReadsBackWhatTheFormHolds) {
  FrontEndFixture f;
  f.platform.AddFolder("C:", {});
  f.Build();
  // A drive root puts a backslash right before the closing quote. A splitter that took the pair
  // for an escaped quote would swallow the options after it.
  SetSourceDirectory(f.state, "C:\\");
  f.Type(Control::OutputField, "사진첩");
  f.Type(Control::ExtensionsField, "jpg, png");
  f.Type(Control::ThumbField, "250");
  f.Type(Control::CountField, "20");
  // If the inner quotes were passed on unchanged, they would end the value early and -s would be
  // read as an option.
  f.Type(Control::TitleField, " 우리 \"가족\" -s \"x\" ");
  f.Type(Control::BgField, "#1e1e1e");
  f.window.Pick(Control::ThemeList, "dark");
  f.window.Pick(Control::LanguageList, "en");
  ASSERT_TRUE(ValidateInputs(f.state));

  RoundTrip read = ThroughTheEngine(f);
  ASSERT_TRUE(read.accepted);
  EXPECT_EQ(read.options.sourceDir, "C:\\");
  EXPECT_EQ(read.options.outputPath, "사진첩.html");
  EXPECT_EQ(read.options.extensionList, "jpg, png");
  EXPECT_EQ(read.options.thumbSize, 250);
  EXPECT_EQ(read.options.perPage, 20);
  EXPECT_EQ(read.options.title, "우리 '가족' -s 'x'");
  EXPECT_EQ(read.options.bgColor, "#1E1E1E");
  EXPECT_EQ(read.options.theme, "dark");
  EXPECT_EQ(read.options.language, "en");
}

TEST(BuildCommandLine, EmptyBackgroundPassesTheFormButNotTheEngine) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.Type(Control::BgField, "  ");
  ASSERT_TRUE(ValidateInputs(f.state));
  // The option is still written, with an empty value, and that is the line the engine refuses.
  EXPECT_NE(BuildCommandLine(f.state).find(" -b \"\" "), std::string::npos);
  EXPECT_FALSE(ThroughTheEngine(f).accepted);
}

}  // namespace

namespace {

TEST(CommandLineFits, CountsUtf16UnitsUpToWhatWindowsPasses) {
  const std::string engine = "C:\\Tools\\vistrane.exe";
  const std::string line = ProcessCommandLine(engine, "--lang auto");
  EXPECT_EQ(line, "\"C:\\Tools\\vistrane.exe\" --lang auto");
  // A path that already has its quotes does not get a second pair.
  EXPECT_EQ(ProcessCommandLine("\"" + engine + "\"", "-v"),
            "\"" + engine + "\" -v");
  // 32,766 characters and the final null are the most Windows takes.
  EXPECT_TRUE(CommandLineFits(std::string(32766, 'a')));
  EXPECT_FALSE(CommandLineFits(std::string(32767, 'a')));
  // Korean letters are one unit each though three bytes; an emoji is two.
  std::string korean;
  // This makes 32,766 * 3 = 98,298 bytes, so a limit counted in bytes would refuse it.
  for (int i = 0; i < 32766; ++i) korean += "가";
  EXPECT_TRUE(CommandLineFits(korean));
  std::string emoji;
  // 16,383 pairs make exactly 32,766 units, and one more emoji makes 32,768.
  for (int i = 0; i < 16383; ++i) emoji += "🌊";
  EXPECT_TRUE(CommandLineFits(emoji));
  EXPECT_FALSE(CommandLineFits(emoji + "🌊"));
}

}  // namespace
