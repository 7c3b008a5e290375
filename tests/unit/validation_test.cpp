#include "frontend/core/validation.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(OutputHtmlPath(f.state), "C:\\Photos\\photos.htm.html");
  SetSourceDirectory(f.state, "C:\\");
  f.Type(Control::OutputField, "");
  EXPECT_EQ(OutputHtmlPath(f.state), "C:\\index.html");
  f.state.SourceDirectory = "";
  EXPECT_EQ(OutputHtmlPath(f.state), "");
}

TEST(WithTrailingSeparator, AddsABackslashOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingSeparator(""), "");
  EXPECT_EQ(WithTrailingSeparator("C:\\"), "C:\\");
  EXPECT_EQ(WithTrailingSeparator("C:/x/"), "C:/x/");
  EXPECT_EQ(WithTrailingSeparator("C:\\Photos"), "C:\\Photos\\");
}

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
  struct Case {
    const char* name;
    const char* problem;
  } cases[] = {
      {"sub\\page", "msg_out_has_folder"},
      {"sub/page", "msg_out_has_folder"},
      {"..\\up", "msg_out_has_folder"},
      {"C:page", "msg_bad_out_chars"},
      {"a*b", "msg_bad_out_chars"},
      {"why?", "msg_bad_out_chars"},
      {"\"quoted\"", "msg_bad_out_chars"},
      {"<b>|", "msg_bad_out_chars"},
      {"tab\there", "msg_bad_out_chars"},
      {"con", "msg_reserved_out"},
      {"CON", "msg_reserved_out"},
      {"Nul", "msg_reserved_out"},
      {"aux.backup", "msg_reserved_out"},
      {"prn ", "msg_reserved_out"},
      {"COM1", "msg_reserved_out"},
      {"lpt9", "msg_reserved_out"},
      {"COM\xC2\xB9", "msg_reserved_out"},  // superscript one
      {"lpt\xC2\xB3.old", "msg_reserved_out"},
      {"com\xC2\xB4", nullptr},  // no port four in superscript
      {"conout$", "msg_reserved_out"},
      {"console", nullptr},
      {"com0", nullptr},
      {"com10", nullptr},
      {"lpt", nullptr},
      {"my.con", nullptr},
      {"Holiday 2024", nullptr},
      {"여름 휴가", nullptr},
      {"index", nullptr},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    const char* problem = OutputNameProblem(platform, c.name);
    EXPECT_EQ(problem == nullptr ? "" : problem,
              std::string(c.problem == nullptr ? "" : c.problem))
        << c.name;
  }
  EXPECT_EQ(UiText("en", "msg_out_has_folder"),
            "The output filename must not contain a folder (\\ or /).");
}

// One step of the checks: what breaks the form, and the message it gives.
struct Step {
  const char* key;
  void (*spoil)(FrontEndFixture&);
};

const Step kSteps[] = {
    {"msg_need_src", [](FrontEndFixture& f) { f.state.SourceDirectory = ""; }},
    {"msg_bad_src",
     [](FrontEndFixture& f) { SetSourceDirectory(f.state, "C:\\Nowhere"); }},
    {"msg_need_out",
     [](FrontEndFixture& f) { f.Type(Control::OutputField, " .HTML "); }},
    {"msg_out_has_folder",
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "sub\\page"); }},
    {"msg_bad_out_chars",
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "a*b"); }},
    {"msg_reserved_out",
     [](FrontEndFixture& f) { f.Type(Control::OutputField, "con"); }},
    {"msg_need_ext",
     [](FrontEndFixture& f) { f.Type(Control::ExtensionsField, "   "); }},
    {"msg_bad_thumb",
     [](FrontEndFixture& f) { f.Type(Control::ThumbField, "abc"); }},
    {"msg_bad_count",
     [](FrontEndFixture& f) { f.Type(Control::CountField, "-5"); }},
    {"msg_bad_bg",
     [](FrontEndFixture& f) { f.Type(Control::BgField, "#abc"); }},
};

TEST(ValidateInputs, ReportsEachCheckInTheCurrentLanguage) {
  for (const Step& step : kSteps) {
    for (const char* language : {"en", "ko"}) {
      FrontEndFixture f;
      f.BuildForPhotos();
      f.state.UiLanguage = language;
      step.spoil(f);
      EXPECT_FALSE(ValidateInputs(f.state)) << step.key;
      ASSERT_EQ(f.window.messages.size(), 1u) << step.key;
      EXPECT_EQ(f.window.messages[0].title, UiText(language, "input_error"));
      EXPECT_EQ(f.window.messages[0].text, UiText(language, step.key));
    }
  }
  EXPECT_EQ(UiText("en", "msg_bad_bg"),
            "Background color must be in #RRGGBB format.");
  EXPECT_EQ(UiText("ko", "msg_need_src"), "소스 디렉토리를 지정해 주세요.");
}

TEST(ValidateInputs, ReportsOnlyTheFirstOfSeveralProblems) {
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
  FrontEndFixture file_as_source;
  file_as_source.BuildForPhotos();
  SetSourceDirectory(file_as_source.state, FrontEndFixture::kEngine);
  EXPECT_FALSE(ValidateInputs(file_as_source.state));
  EXPECT_EQ(file_as_source.window.messages.at(0).text,
            "Source directory is not valid.");
}

}  // namespace
