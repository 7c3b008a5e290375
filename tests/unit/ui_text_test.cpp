#include "frontend/core/ui_text.h"

#include <gtest/gtest.h>

#include "tests/unit/front_end_fixture.h"

namespace {

TEST(UiText, GivesTheTextOfTheLanguageAndUnknownKeysUnchanged) {
  struct Case {
    const char* key;
    const char* english;
    const char* korean;
  } cases[] = {
      {"window_title", "Vistrane - HTML Gallery Generator",
       "Vistrane - HTML 갤러리 생성기"},
      {"language", "Lang.", "언어 (Lang.)"},
      {"px", "px", "px"},
      {"count_unit", "ea", "개"},
      {"dot_html", ".html", ".html"},
      {"run_failed", "Run Failed", "실행 실패"},
      {"msg_bad_count", "Image count must be greater than 0.",
       "페이지당 이미지 수는 1 이상의 숫자여야 합니다."},
      {"msg_no_html", "Output HTML file was not found.",
       "현재 출력 HTML 파일을 찾지 못했습니다."},
      {"no_such_key", "no_such_key", "no_such_key"},
      {"Run", "Run", "Run"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiText("en", c.key), c.english) << c.key;
    EXPECT_EQ(UiText("ko", c.key), c.korean) << c.key;
    EXPECT_EQ(UiText("fr", c.key), c.english) << c.key;
  }
}

TEST(UiText, HelpBodyHasEightLinesWithVersionAndContact) {
  const std::string contact = VISTRANE_CONTACT;
  EXPECT_EQ(UiText("en", "help_body"),
            "Vistrane GUI v0.145\r\n\r\n"
            "- This app is a frontend wrapper for vistrane.exe.\r\n"
            "- Generation logic is handled by vistrane.exe.\r\n\r\n"
            "Contact: " +
                contact +
                "\r\n\r\n"
                "Generation completion check: when generation is complete, "
                "[Open HTML] becomes enabled.");
  EXPECT_EQ(UiText("ko", "help_body"),
            "Vistrane GUI v0.145\r\n\r\n"
            "- 이 프로그램은 vistrane.exe를 실행하는 프론트엔드입니다.\r\n"
            "- 생성 로직은 vistrane.exe가 처리합니다.\r\n\r\n"
            "연락처: " +
                contact +
                "\r\n\r\n"
                "생성 완료 확인: 생성이 완료되면 [HTML 열기]가 활성화 됩니다.");
}

TEST(SystemUiLanguage, KoreanOnlyForThePrimaryLanguageKorean) {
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
    f.window.Pick(Control::LanguageList, c.choice);
    ApplyLanguage(f.state);
    EXPECT_EQ(f.state.UiLanguage, c.language) << c.choice << c.system;
    const std::string l = c.language;
    EXPECT_EQ(f.Text(Control::MainWindow), UiText(l, "window_title"));
    EXPECT_EQ(f.Text(Control::SourceLabel), UiText(l, "src_dir"));
    EXPECT_EQ(f.Text(Control::LanguageLabel), UiText(l, "language"));
    EXPECT_EQ(f.Text(Control::CountUnitLabel), UiText(l, "count_unit"));
    EXPECT_EQ(f.Text(Control::GenerateButton), UiText(l, "run"));
    EXPECT_EQ(f.Text(Control::TitleField), UiText(l, "default_title"));
    // Captions outside the table stay as they are.
    EXPECT_EQ(f.Text(Control::PickSourceButton), "...");
  }
}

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
