/*
 * Checks the words the front end shows and how it picks their language. UiText looks a text up by
 * language and id, SystemUiLanguage derives the language from the system's id, and ApplyLanguage
 * combines that with the choice in the list and relabels the built form. WindowTitle adds the
 * state of a run to the plain title, with its counts grouped as GroupedNumber does it. The title
 * tests need no form, since they fill a bare state by hand.
 */
#include "frontend/core/ui_text.h"

#include "frontend/core/main_window.h"
#include "frontend/core/window_title.h"

#include <gtest/gtest.h>

#include "common/version.h"
#include "tests/unit/front_end_fixture.h"

namespace {

// A language without texts of its own, here "fr", gets the English ones and not an empty string.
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
      // Says what the box does, not the size beside it ("Thumb. Size").
      {Ui::Thumbnails, "Small copies in a folder", "작은 사본을 폴더에 만들기"},
      {Ui::Stop, "Stop", "중지"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiText("en", c.id), c.english) << c.english;
    EXPECT_EQ(UiText("ko", c.id), c.korean) << c.english;
    EXPECT_EQ(UiText("fr", c.id), c.english) << c.english;
  }
}

// The eight lines include three blank ones. Version and contact are inserted from constants in
// both languages, so a new release does not change what is expected here.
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

// The low ten bits of a Windows language id name the primary language and the bits above them the
// regional variant. 0x412 and 0x812 both reduce to 0x012, Korean, while 0x411 reduces to 0x011 and
// gets English.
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

// The system's id matters only when the choice is "auto". The rows that choose "ko" or "en" pair
// it with a system of the other language, so following the system by mistake would fail.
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
    // ApplyLanguage reads the choice from the list, so the pick has to come before the call.
    f.window.Pick(Control::LanguageList, c.choice);
    ApplyLanguage(f.state);
    EXPECT_EQ(f.state.UiLanguage, c.language) << c.choice << c.system;
    const std::string l = c.language;
    EXPECT_EQ(f.Text(Control::MainWindow), UiText(l, Ui::WindowTitle));
    EXPECT_EQ(f.Text(Control::SourceLabel), UiText(l, Ui::SourceDir));
    EXPECT_EQ(f.Text(Control::LanguageLabel), UiText(l, Ui::Language));
    EXPECT_EQ(f.Text(Control::CountUnitLabel), UiText(l, Ui::CountUnit));
    EXPECT_EQ(f.Text(Control::GenerateButton), UiText(l, Ui::Run));
    // The title is an input field and not a caption. It follows the language here only because it
    // still holds the default title.
    EXPECT_EQ(f.Text(Control::TitleField), UiText(l, Ui::DefaultTitle));
    // Where the copies go, in the words of the language shown.
    EXPECT_EQ(f.window.controls[Control::ThumbnailsCheck].tooltip,
              UiText(l, Ui::ThumbnailsTip));
    // Captions outside the table stay as they are.
    EXPECT_EQ(f.Text(Control::PickSourceButton), "...");
  }
}

// The title counts as the default only when it equals the default text exactly; then it is swapped
// for the default of the new language.
TEST(ApplyLanguage, SwitchesOnlyTheDefaultTitleBothWays) {
  FrontEndFixture f;
  f.Build();
  f.window.Pick(Control::LanguageList, "ko");
  ApplyLanguage(f.state);
  EXPECT_EQ(f.Text(Control::TitleField), "이미지 갤러리");
  f.window.Pick(Control::LanguageList, "en");
  ApplyLanguage(f.state);
  EXPECT_EQ(f.Text(Control::TitleField), "Image Gallery");

  // Near misses belong to the user: another letter case, a space at the end, a doubled space
  // inside and an empty title all have to stay as typed.
  for (const char* own :
       {"My Photos", "image gallery", "Image Gallery ", "이미지  갤러리", ""}) {
    // Both directions are tried, since a title could be taken for the default of one language
    // only.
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

// Every state the title can show, in both languages: one letter case for
// all, and a count of one in the singular.
TEST(WindowTitle, SaysTheStateInOneCaseWithCountsInNumber) {
  using Outcome = FrontEndState::Outcome;
  struct Case {
    bool running;
    Outcome outcome;
    // A count of -1 means that nothing was reported yet. The furthest stage known wins: thumbnails
    // hide images, and images hide folders. Zero images is a real count and is shown, while zero
    // folders gives only "running".
    int64_t folders, images, thumbnails_done, thumbnails_total;
    const char* english;
    const char* korean;
  } cases[] = {
      {true, Outcome::None, 0, -1, -1, -1, "running", "실행 중"},
      {true, Outcome::None, 1, -1, -1, -1, "scanning, 1 folder",
       "검색 중, 폴더 1개"},
      {true, Outcome::None, 2, -1, -1, -1, "scanning, 2 folders",
       "검색 중, 폴더 2개"},
      {true, Outcome::None, 1001, -1, -1, -1, "scanning, 1,001 folders",
       "검색 중, 폴더 1,001개"},
      {true, Outcome::None, 3, 1, -1, -1, "1 image", "이미지 1개"},
      {true, Outcome::None, 3, 0, -1, -1, "0 images", "이미지 0개"},
      {true, Outcome::None, 3, 12345, -1, -1, "12,345 images",
       "이미지 12,345개"},
      {true, Outcome::None, 3, 2040, 120, 2040, "thumbnails, 120/2,040",
       "썸네일, 120/2,040"},
      {false, Outcome::Succeeded, 3, 1, -1, -1, "done, 1 image",
       "완료, 이미지 1개"},
      {false, Outcome::Succeeded, 3, 300, -1, -1, "done, 300 images",
       "완료, 이미지 300개"},
      {false, Outcome::Succeeded, 0, -1, -1, -1, "done", "완료"},
      {false, Outcome::Stopped, 3, -1, -1, -1, "stopped", "중지됨"},
  };
  for (const Case& c : cases) {
    for (const char* language : {"en", "ko"}) {
      // WindowTitle depends on nothing but the state, so no form is built and each row starts from
      // the defaults.
      FrontEndState state;
      state.UiLanguage = language;
      state.Running = c.running;
      state.ShownOutcome = c.outcome;
      state.Output.folders = c.folders;
      state.Output.images = c.images;
      state.Output.thumbnails_done = c.thumbnails_done;
      state.Output.thumbnails_total = c.thumbnails_total;
      const bool korean = std::string(language) == "ko";
      EXPECT_EQ(WindowTitle(state), UiText(language, Ui::WindowTitle) + " - " +
                                        (korean ? c.korean : c.english))
          << c.english;
    }
  }
  // Neither running nor finished: the title stands alone, with no separator after it, and a state
  // with no language set gets the English text.
  FrontEndState idle;
  EXPECT_EQ(WindowTitle(idle), "Vistrane - HTML Gallery Generator");
}

// The sign does not count as a digit, so -1234 becomes "-1,234", and no comma is put before the
// first group, as 999 shows.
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
