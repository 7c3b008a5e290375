/*
 * Checks the two-language texts of the front end and how a language takes effect. The choice in
 * the language list, or the system's language when it says auto, is resolved to en or ko, stored
 * in the state and used to look up the caption of each control in the text table. The page title
 * is the one field of the user's that may change with it, and only while it still holds a default.
 * Digit grouping is checked at the end.
 */
#include "frontend/core/ui_text.h"

#include "frontend/core/main_window.h"
#include "frontend/core/window_title.h"

#include <gtest/gtest.h>

#include "common/version.h"
#include "tests/unit/front_end_fixture.h"

namespace {

// A language the table does not know, such as fr, falls back to English instead of giving an empty
// text.
TEST(UiText, GivesTheTextOfTheLanguage) {
  struct Case {
    Ui id;
    const char* english;
    const char* korean;
  } cases[] = {
      {Ui::WindowTitle, "Vistrane - HTML Gallery Generator",
       "Vistrane - HTML 갤러리 생성기"},
      {Ui::Language, "Lang.", "언어 (Lang.)"},
      {Ui::Px, "px", "px"},
      {Ui::CountUnit, "ea", "개"},
      {Ui::DotHtml, ".html", ".html"},
      {Ui::RunFailed, "Run Failed", "실행 실패"},
      {Ui::MsgBadCount, "Image count must be greater than 0.",
       "페이지당 이미지 수는 1 이상의 숫자여야 합니다."},
      {Ui::MsgNoHtml, "Output HTML file was not found.",
       "현재 출력 HTML 파일을 찾지 못했습니다."},
      {Ui::Thumbnails, "Thumbnails", "썸네일"},
      {Ui::Stop, "Stop", "중지"},
      {Ui::TitleStopped, "Stopped", "중지됨"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiText("en", c.id), c.english) << c.english;
    EXPECT_EQ(UiText("ko", c.id), c.korean) << c.english;
    EXPECT_EQ(UiText("fr", c.id), c.english) << c.english;
  }
}

// The expected text is built from the same version and contact constants as the real one, so
// changing either does not break the test. The eight lines include three blank ones, and no line
// end follows the last.
TEST(UiText, HelpBodyHasEightLinesWithVersionAndContact) {
  const std::string contact = VISTRANE_CONTACT;
  EXPECT_EQ(UiText("en", Ui::HelpBody),
            "Vistrane GUI v" + std::string(kVersionText) +
                "\r\n\r\n"
                "- This app is a frontend wrapper for vistrane.exe.\r\n"
                "- Generation logic is handled by vistrane.exe.\r\n\r\n"
                "Contact: " +
                contact +
                "\r\n\r\n"
                "Generation completion check: when generation is complete, "
                "[Open HTML] becomes enabled.");
  EXPECT_EQ(UiText("ko", Ui::HelpBody),
            "Vistrane GUI v" + std::string(kVersionText) +
                "\r\n\r\n"
                "- 이 프로그램은 vistrane.exe를 실행하는 프론트엔드입니다.\r\n"
                "- 생성 로직은 vistrane.exe가 처리합니다.\r\n\r\n"
                "연락처: " +
                contact +
                "\r\n\r\n"
                "생성 완료 확인: 생성이 완료되면 [HTML 열기]가 활성화 됩니다.");
}

TEST(SystemUiLanguage, KoreanOnlyForThePrimaryLanguageKorean) {
  // The low ten bits of a Windows language id hold the primary language, the bits above it the
  // regional variant. 0x412 and 0x812 both reduce to 0x012, Korean, while the neighbours 0x411 and
  // 0x413 reduce to 0x011 and 0x013 and get English.
  struct Case {
    uint16_t id;
    const char* language;
  } cases[] = {
      {0x412, "ko"}, {0x012, "ko"}, {0x812, "ko"}, {0x409, "en"},
      {0x411, "en"}, {0x009, "en"}, {0x000, "en"}, {0x413, "en"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.ui_language = c.id;
    EXPECT_EQ(SystemUiLanguage(platform), c.language) << c.id;
  }
}

// The system's id matters only when the choice is auto; the ko and en rows pair it with the
// opposite language to show that the choice wins.
struct LanguageCase {
  const char* choice;
  uint16_t system;
  const char* language;
};

TEST(ApplyLanguage, FollowsTheListAndRelabelsEveryControl) {
  const LanguageCase cases[] = {
      {"auto", 0x412, "ko"}, {"auto", 0x411, "en"}, {"auto", 0x409, "en"},
      {"ko", 0x409, "ko"},   {"en", 0x412, "en"},
  };
  for (const LanguageCase& c : cases) {
    FrontEndFixture f;
    f.platform.ui_language = c.system;
    f.Build();
    // Pick only moves the selection here; the new language takes effect with the ApplyLanguage
    // call after it.
    f.window.Pick(Control::LanguageList, c.choice);
    ApplyLanguage(f.state);
    EXPECT_EQ(f.state.UiLanguage, c.language) << c.choice << c.system;
    const std::string l = c.language;
    EXPECT_EQ(f.Text(Control::MainWindow), UiText(l, Ui::WindowTitle));
    EXPECT_EQ(f.Text(Control::SourceLabel), UiText(l, Ui::SourceDir));
    EXPECT_EQ(f.Text(Control::LanguageLabel), UiText(l, Ui::Language));
    EXPECT_EQ(f.Text(Control::CountUnitLabel), UiText(l, Ui::CountUnit));
    EXPECT_EQ(f.Text(Control::GenerateButton), UiText(l, Ui::Run));
    // Nothing was typed, so the field still holds a default title and has to follow the language.
    EXPECT_EQ(f.Text(Control::TitleField), UiText(l, Ui::DefaultTitle));
    // Captions outside the table stay as they are.
    EXPECT_EQ(f.Text(Control::PickSourceButton), "...");
  }
}

// The title is replaced only if it equals a default exactly. Other case, a trailing space, a
// doubled space or an empty field all count as the user's own text and must stay through a switch
// to either language.
TEST(ApplyLanguage, SwitchesOnlyTheDefaultTitleBothWays) {
  FrontEndFixture f;
  f.Build();
  f.window.Pick(Control::LanguageList, "ko");
  ApplyLanguage(f.state);
  EXPECT_EQ(f.Text(Control::TitleField), "이미지 갤러리");
  f.window.Pick(Control::LanguageList, "en");
  ApplyLanguage(f.state);
  EXPECT_EQ(f.Text(Control::TitleField), "Image Gallery");

  for (const char* own :
       {"My Photos", "image gallery", "Image Gallery ", "이미지  갤러리", ""}) {
    for (const char* language : {"ko", "en"}) {
      f.Type(Control::TitleField, own);
      f.window.Pick(Control::LanguageList, language);
      ApplyLanguage(f.state);
      EXPECT_EQ(f.Text(Control::TitleField), own) << language;
    }
  }
}

}  // namespace

namespace {

// The minus sign is not counted as a digit: -1234 becomes -1,234. A comma appears only when a
// digit stands before it, so 999 has none.
TEST(GroupedNumber, CommasEveryThreeDigits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},          {999, "999"},      {1000, "1,000"},
      {12345, "12,345"}, {-1234, "-1,234"}, {1234567, "1,234,567"},
  };
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(GroupedNumber(number), text);
  }
}

}  // namespace
