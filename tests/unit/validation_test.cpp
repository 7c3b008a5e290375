/*
 * Checks the form before a run: how the output field becomes a page name and path, which names and
 * colours are refused, and which message the user sees. The smaller rules are tested directly;
 * ValidateInputs is then run on a form that starts out valid and is spoiled one or more steps at a
 * time. It stops at the first problem, shows one message box in the current language and returns
 * false.
 */
#include "frontend/core/validation.h"

#include <gtest/gtest.h>

#include <optional>

#include "frontend/core/ui_text.h"
#include "tests/unit/front_end_fixture.h"

namespace {

TEST(OutputBaseName, DropsOneHtmlExtensionInAnyCase) {
  struct Case {
    const char* field;
    const char* base;
  } cases[] = {
      {"", "index"},
      {"   ", "index"},
      {"gallery", "gallery"},
      {"Gallery.HTML", "Gallery"},
      {"photos.htm", "photos.htm"},
      {".HTML", ""},
      {"  .html  ", ""},
      {"a.html.html", "a.html"},
      {"\tx", "\tx"},
      {"여름.Html", "여름"},
      {"html", "html"},
      {"사진", "사진"},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    EXPECT_EQ(OutputBaseName(platform, c.field), c.base) << c.field;
  }
}

TEST(OutputHtmlPath, JoinsSourceFolderAndPageName) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.Type(Control::OutputField, "Gallery.HTML");
  EXPECT_EQ(OutputHtmlPath(f.state), "C:\\Photos\\Gallery.html");
  f.Type(Control::OutputField, "photos.htm");
  // Since .htm is not dropped, the page gets .html after it.
  EXPECT_EQ(OutputHtmlPath(f.state), "C:\\Photos\\photos.htm.html");
  // A drive root already ends in a backslash, so no second one may be added.
  SetSourceDirectory(f.state, "C:\\");
  f.Type(Control::OutputField, "");
  EXPECT_EQ(OutputHtmlPath(f.state), "C:\\index.html");
  // Without a source folder there is no path at all; a bare index.html would point into the
  // current folder.
  f.state.SourceDirectory = "";
  EXPECT_EQ(OutputHtmlPath(f.state), "");
}

// A forward slash at the end counts as a separator too. An empty path stays empty, because a lone
// backslash would mean the root of the current drive.
TEST(WithTrailingSeparator, AddsABackslashOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingSeparator(""), "");
  EXPECT_EQ(WithTrailingSeparator("C:\\"), "C:\\");
  EXPECT_EQ(WithTrailingSeparator("C:/x/"), "C:/x/");
  EXPECT_EQ(WithTrailingSeparator("C:\\Photos"), "C:\\Photos\\");
}

// Spaces around the code are ignored but a tab is not, and a blank field is valid. The hash is
// required, and the short form with three digits is refused.
TEST(IsValidBackgroundCode, EmptyOrHashAndSixHexDigits) {
  for (const char* good : {"", "   ", "#1e1e1e", "#ABCDEF", " #E6E6FA "}) {
    EXPECT_TRUE(IsValidBackgroundCode(good)) << good;
  }
  for (const char* bad :
       {"#abc", "1E1E1E", "#12345G", "#1234567", "\t#123456", "#", "red"}) {
    EXPECT_FALSE(IsValidBackgroundCode(bad)) << bad;
  }
}

TEST(OutputNameProblem, RefusesFoldersForbiddenCharactersAndDevices) {
  // Device names match in any case, by the part before the first dot and without trailing spaces:
  // aux.backup and prn with a space are refused, my.con is not. Ports need exactly one digit from
  // 1 to 9 or a superscript one to three, so com0 and com10 pass. A colon counts as a forbidden
  // character, not as a folder.
  struct Case {
    const char* name;
    // No value means the name is accepted, for which OutputNameProblem returns an empty text.
    std::optional<Ui> problem;
  } cases[] = {
      {"sub\\page", Ui::MsgOutHasFolder},
      {"sub/page", Ui::MsgOutHasFolder},
      {"..\\up", Ui::MsgOutHasFolder},
      {"C:page", Ui::MsgBadOutChars},
      {"a*b", Ui::MsgBadOutChars},
      {"why?", Ui::MsgBadOutChars},
      {"\"quoted\"", Ui::MsgBadOutChars},
      {"<b>|", Ui::MsgBadOutChars},
      {"con", Ui::MsgReservedOut},
      {"CON", Ui::MsgReservedOut},
      {"Nul", Ui::MsgReservedOut},
      {"aux.backup", Ui::MsgReservedOut},
      {"prn ", Ui::MsgReservedOut},
      {"COM1", Ui::MsgReservedOut},
      {"lpt9", Ui::MsgReservedOut},
      {"COM\xC2\xB9", Ui::MsgReservedOut},  // superscript one
      {"lpt\xC2\xB3.old", Ui::MsgReservedOut},
      {"com\xC2\xB4", std::nullopt},  // no port four in superscript
      {"conout$", Ui::MsgReservedOut},
      {"console", std::nullopt},
      {"com0", std::nullopt},
      {"com10", std::nullopt},
      {"lpt", std::nullopt},
      {"my.con", std::nullopt},
      {"Holiday 2024", std::nullopt},
      {"여름 휴가", std::nullopt},
      {"index", std::nullopt},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    for (const char* language : {"en", "ko"}) {
      EXPECT_EQ(OutputNameProblem(platform, language, c.name),
                c.problem ? UiText(language, *c.problem) : "")
          << c.name;
    }
  }
  EXPECT_EQ(UiText("en", Ui::MsgOutHasFolder),
            "The output filename must not contain a folder (\\ or /).");
}

// A control character is invisible in the field: the message names it.
TEST(OutputNameProblem, NamesTheControlCharacter) {
  // The code point is written with four hex digits, so the byte 0x07 shows as U+0007. The tab also
  // gets its name, in the language of the message.
  struct Case {
    const char* name;
    const char* language;
    const char* message;
  } cases[] = {
      {"tab\there", "en",
       "The output filename must not contain a control character (U+0009, "
       "Tab)."},
      {"tab\there", "ko",
       "출력 파일명에는 제어 문자(U+0009, 탭)를 쓸 수 없습니다."},
      {"bell\x07", "en",
       "The output filename must not contain a control character (U+0007)."},
      // Before the other characters: "a*b" with a tab is about the tab.
      {"\x1F*", "en",
       "The output filename must not contain a control character (U+001F)."},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    EXPECT_EQ(OutputNameProblem(platform, c.language, c.name), c.message)
        << c.name;
  }
}

// One step of the checks: what breaks the form, and the message it gives.
struct Step {
  // Names the message expected once spoil has run on a valid form.
  Ui key;
  // A plain function pointer: the lambdas in the table convert to it only as long as they capture
  // nothing.
  void (*spoil)(FrontEndFixture&);
};

// The rows stand in the order in which ValidateInputs checks, and
// ReportsOnlyTheFirstOfSeveralProblems depends on that, so a new check needs its row at the
// matching place. The output name is spoiled with .html alone because a blank field would be
// accepted as index.
const Step kSteps[] = {
    {Ui::MsgNeedSrc, [](FrontEndFixture& f) { f.state.SourceDirectory = ""; }},
    {Ui::MsgBadSrc,
     [](FrontEndFixture& f) { SetSourceDirectory(f.state, "C:\\Nowhere"); }},
    {Ui::MsgNeedOut,
     [](FrontEndFixture& f) { f.Type(Control::OutputField, " .HTML "); }},
    {Ui::MsgOutHasFolder,
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "sub\\page"); }},
    {Ui::MsgBadOutChars,
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "a*b"); }},
    {Ui::MsgReservedOut,
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "con"); }},
    {Ui::MsgNeedExt,
     [](FrontEndFixture& f) { f.Type(Control::ExtensionsField, "   "); }},
    {Ui::MsgBadThumb,
     [](FrontEndFixture& f) { f.Type(Control::ThumbField, "abc"); }},
    {Ui::MsgBadCount,
     [](FrontEndFixture& f) { f.Type(Control::CountField, "-5"); }},
    {Ui::MsgBadBg,
     [](FrontEndFixture& f) { f.Type(Control::BgField, "#abc"); }},
};

TEST(ValidateInputs, ReportsEachCheckInTheCurrentLanguage) {
  for (const Step& step : kSteps) {
    for (const char* language : {"en", "ko"}) {
      FrontEndFixture f;
      f.BuildForPhotos();
      // Set directly in the state, which is enough for the messages; the captions of the controls
      // are not touched.
      f.state.UiLanguage = language;
      step.spoil(f);
      EXPECT_FALSE(ValidateInputs(f.state)) << static_cast<int>(step.key);
      // Stops the test here if there is no message, since the next lines index into the list.
      ASSERT_EQ(f.window.messages.size(), 1u) << static_cast<int>(step.key);
      EXPECT_EQ(f.window.messages[0].title, UiText(language, Ui::InputError));
      EXPECT_EQ(f.window.messages[0].text, UiText(language, step.key));
    }
  }
  EXPECT_EQ(UiText("en", Ui::MsgBadBg),
            "Background color must be in #RRGGBB format.");
  EXPECT_EQ(UiText("ko", Ui::MsgNeedSrc), "소스 디렉토리를 지정해 주세요.");
}

TEST(ValidateInputs, ReportsOnlyTheFirstOfSeveralProblems) {
  // Steps that spoil the same field overwrite each other, so the earliest must be applied last.
  // With first = 3 the output field goes from con to a*b to sub\page, and the folder message is
  // the one expected.
  for (size_t first = 0; first < std::size(kSteps); ++first) {
    FrontEndFixture f;
    f.BuildForPhotos();
    // Later steps first: the first two both spoil the source folder.
    for (size_t i = std::size(kSteps); i-- > first;) kSteps[i].spoil(f);
    EXPECT_FALSE(ValidateInputs(f.state));
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].text, UiText("en", kSteps[first].key));
  }
}

// Numbers follow the shared rule, so 12px counts as 12 and $10 as 16, both above zero. For the
// extensions only a blank field is refused; a lone comma passes.
TEST(ValidateInputs, PassesSilentlyForAcceptableForms) {
  struct Case {
    Control control;
    const char* text;
  } cases[] = {
      {Control::OutputField, ""},      {Control::ThumbField, "12px"},
      {Control::CountField, "$10"},    {Control::BgField, ""},
      {Control::BgField, "#1e1e1e"},   {Control::TitleField, ""},
      {Control::ExtensionsField, ","},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.BuildForPhotos();
    f.Type(c.control, c.text);
    EXPECT_TRUE(ValidateInputs(f.state)) << c.text;
    EXPECT_TRUE(f.window.messages.empty()) << c.text;
  }
  // A path that exists but names a file must be refused just like a missing folder.
  FrontEndFixture file_as_source;
  file_as_source.BuildForPhotos();
  SetSourceDirectory(file_as_source.state, FrontEndFixture::kEngine);
  EXPECT_FALSE(ValidateInputs(file_as_source.state));
  // Uses at, which throws if no message was shown; the expectation before it does not stop the
  // test.
  EXPECT_EQ(file_as_source.window.messages.at(0).text,
            "Source directory is not valid.");
}

}  // namespace
