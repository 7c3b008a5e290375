/*
 * Tests the main window's form against a fake window system that records controls, texts and
 * rectangles. FrontEndFixture::Build creates the window from the state and any settings file, so
 * settings, pages and the window position have to be in place before it. After that the tests call
 * the handlers directly, as a user's input would, and read the controls back. Path display, stored
 * source folder and tooltip are checked together, as are the background colour and the theme list,
 * which write to each other.
 */
#include "frontend/core/main_window.h"

#include <gtest/gtest.h>

#include "frontend/core/form_controls.h"
#include "frontend/core/settings.h"
#include "tests/unit/front_end_fixture.h"

namespace {

// Paths of up to 36 characters stay whole. Longer ones keep their first three characters, then
// "...\" and the last two names, even if that is longer: the 37-character path grows to 41. The
// first Korean path has 33 characters but 71 bytes and stays whole. The second has no drive, so
// its first three letters stand in that place, without a backslash after them.
TEST(DisplayPath, ShortensLongPathsToDriveParentAndLastName) {
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"C:\\Photos", "C:\\Photos"},
      {"C:\\", "C:\\"},
      {"C:/Photos/", "C:\\Photos"},
      // 36 characters: shown whole.
      {"C:\\Photos\\2023\\Summer\\Beach\\Day 01ab",
       "C:\\Photos\\2023\\Summer\\Beach\\Day 01ab"},
      {"D:\\Pictures\\2023 Summer Holiday\\Beach and Harbour",
       "D:\\...\\2023 Summer Holiday\\Beach and Harbour"},
      {"C:\\A very long folder name for the photos",
       "C:\\...\\A very long folder name for the photos"},
      // 37 characters: the short form is longer than the path.
      {"C:\\Photo Archive\\Scanned Albums 1990s",
       "C:\\...\\Photo Archive\\Scanned Albums 1990s"},
      // A final backslash is not counted and not shown.
      {"C:\\Photo Archive\\Scanned Albums 1990s\\",
       "C:\\...\\Photo Archive\\Scanned Albums 1990s"},
      // Characters, not bytes, decide.
      {"C:\\사진\\2023 여름 휴가\\바닷가와 항구에서 찍은 사진들",
       "C:\\사진\\2023 여름 휴가\\바닷가와 항구에서 찍은 사진들"},
      {"가나다\\라마바사아자차카타파하 가나다라마바사아자차카타파하 "
       "가나다라마\\끝",
       "가나다...\\라마바사아자차카타파하 가나다라마바사아자차카타파하 "
       "가나다라마\\끝"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayPath(c.path), c.shown) << c.path;
}

// Spaces at both ends go, but a tab stays. One final backslash is dropped, so two leave one, and a
// drive's root keeps its own. The tooltip holds the full stored path, since the field may show a
// shortened one.
TEST(SetSourceDirectory, NormalisesStoresShowsAndSetsTooltip) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"C:/Photos/", "C:\\Photos"},
      {"  C:\\Photos\\  ", "C:\\Photos"},
      {"C:\\Photos\\\\", "C:\\Photos\\"},
      {"\tC:\\Photos", "\tC:\\Photos"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.Build();
    SetSourceDirectory(f.state, c.typed);
    EXPECT_EQ(f.state.SourceDirectory, c.stored) << c.typed;
    EXPECT_EQ(f.window.TextOf(Control::SourceField), DisplayPath(c.stored));
    EXPECT_EQ(f.window.controls[Control::SourceField].tooltip, c.stored);
  }
  FrontEndFixture f;
  f.Build();
  const std::string long_path =
      "D:\\Pictures\\2023 Summer Holiday\\Beach and Harbour";
  SetSourceDirectory(f.state, long_path + "\\");
  EXPECT_EQ(f.window.TextOf(Control::SourceField),
            "D:\\...\\2023 Summer Holiday\\Beach and Harbour");
  EXPECT_EQ(f.window.controls[Control::SourceField].tooltip, long_path);
}

TEST(DefaultSourceDirectory, IsTheProgramsFolder) {
  FrontEndFixture f;
  EXPECT_EQ(DefaultSourceDirectory(f.state), "C:\\Tools");
  f.platform.program_path = "C:\\vistrane-gui.exe";
  // A program in the drive's root gives "C:\" and not "C:", which would mean the current folder of
  // that drive.
  EXPECT_EQ(DefaultSourceDirectory(f.state), "C:\\");
}

TEST(BuildMainWindow, WithoutSettingsShowsTheInitialFormCentred) {
  FrontEndFixture f;
  f.Build();
  FakeWindowSystem& w = f.window;
  EXPECT_TRUE(w.opened && w.shown && w.tool_window && w.topmost &&
              w.icons_cleared);
  EXPECT_FALSE(w.opened_at_position);
  EXPECT_EQ(w.client_size.width, 500);
  EXPECT_EQ(w.client_size.height, 278);
  EXPECT_EQ(w.loaded_font, "맑은 고딕 9");
  EXPECT_EQ(w.TextOf(Control::MainWindow), "Vistrane - HTML Gallery Generator");
  EXPECT_EQ(f.state.SourceDirectory, "C:\\Tools");
  EXPECT_EQ(w.TextOf(Control::SourceField), "C:\\Tools");

  struct Expect {
    Control control;
    const char* text;
  } texts[] = {
      {Control::SourceLabel, "Src. Dir"},
      {Control::PickSourceButton, "..."},
      {Control::OutputField, "index"},
      {Control::OutputSuffixLabel, ".html"},
      {Control::ExtensionsField, "png, jpg, jpeg"},
      {Control::ThumbField, "100"},
      {Control::ThumbUnitLabel, "px"},
      {Control::ThumbPresetList, "100"},
      {Control::CountField, "10"},
      {Control::CountUnitLabel, "ea"},
      {Control::CountPresetList, "10"},
      {Control::TitleField, "Image Gallery"},
      {Control::ThemeList, "light"},
      {Control::BgField, "#E6E6FA"},
      {Control::LanguageList, "auto"},
      {Control::ThumbnailsCheck, "Small copies in a folder"},
      {Control::HelpButton, "Help"},
      {Control::OpenHtmlButton, "Open HTML"},
      {Control::GenerateButton, "Generate"},
  };
  // Goes through f.Text and the control's number, so a failed check tells which control differs.
  for (const Expect& e : texts) {
    EXPECT_EQ(f.Text(e.control), e.text) << static_cast<int>(e.control);
  }
  EXPECT_EQ(w.controls[Control::ThemeList].items,
            (std::vector<std::string>{"light", "dark", "none"}));
  EXPECT_EQ(w.controls[Control::LanguageList].items,
            (std::vector<std::string>{"auto", "ko", "en"}));
  EXPECT_EQ(w.controls[Control::SourceField].kind, ControlKind::ReadOnlyField);
  EXPECT_EQ(w.controls[Control::ThumbnailsCheck].kind, ControlKind::CheckBox);
  EXPECT_FALSE(w.controls[Control::ThumbnailsCheck].checked);
  // No page in the program's folder yet.
  EXPECT_FALSE(w.Enabled(Control::OpenHtmlButton));
}

TEST(BuildMainWindow, CreatesControlsInTabOrderWithTheirLayout) {
  FrontEndFixture f;
  f.Build();
  // Every row once, in the enum's order, which the window ids follow.
  ASSERT_EQ(f.window.creation_order.size(), FormControls().size());
  for (size_t i = 0; i < f.window.creation_order.size(); ++i) {
    // The first created control has the value 1, so a control added to the enum needs its row at
    // the same place in FormControls().
    EXPECT_EQ(f.window.creation_order[i], static_cast<Control>(i + 1));
  }
  auto rect = [&](Control c) { return f.window.controls[c].rect; };
  EXPECT_EQ(rect(Control::TitleField).width, 366);
  EXPECT_EQ(rect(Control::SeparatorLine).y, 223);
  EXPECT_EQ(rect(Control::HelpButton).x, 244);
  EXPECT_EQ(rect(Control::GenerateButton).x, 410);
  EXPECT_EQ(rect(Control::GenerateButton).y, 231);
  EXPECT_EQ(rect(Control::LanguageList).y, 192);
  // Every control inside the client area with its margins, and none over
  // another: a new control has to find a free place.
  for (Control a : f.window.creation_order) {
    const Rect r = rect(a);
    // The client area is 500 wide, so 12 on the left and 488 on the right leave equal margins; 278
    // is its full height.
    EXPECT_GE(r.x, 12) << static_cast<int>(a);
    EXPECT_LE(r.x + r.width, 488) << static_cast<int>(a);
    EXPECT_GE(r.y, 18) << static_cast<int>(a);
    EXPECT_LE(r.y + r.height, 278) << static_cast<int>(a);
    for (Control b : f.window.creation_order) {
      const Rect o = rect(b);
      // Two rectangles are apart if one ends at or before the start of the other in either
      // direction, so controls that only touch pass.
      const bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x ||
                         r.y + r.height <= o.y || o.y + o.height <= r.y;
      EXPECT_TRUE(a == b || apart)
          << static_cast<int>(a) << " overlaps " << static_cast<int>(b);
    }
  }
}

TEST(BuildMainWindow, SettingsThenLanguageThenThemeDecide) {
  FrontEndFixture f;
  // The theme says dark while the colour is the light one in small letters, so the check on
  // ThemeList shows which of the two wins.
  f.platform.files[FrontEndFixture::kSettings] =
      "[Vistrane-GUI]\r\nlang = ko\r\ntheme = dark\r\nbg_code = #e6e6fa\r\n"
      "window_x = 30\r\nwindow_y = 40";
  f.platform.files[FrontEndFixture::kPage] = "<html>";
  // The text so far ends without a line break, so this part has to begin with one.
  f.platform.files[FrontEndFixture::kSettings] +=
      "\r\nsource_dir = C:\\Photos\\";
  // Has to come before Build, which opens the window and needs the position by then.
  LoadWindowPosition(f.state);
  f.Build();
  EXPECT_TRUE(f.window.opened_at_position);
  EXPECT_EQ(f.window.opened_position.point.x, 30);
  EXPECT_EQ(f.window.opened_position.point.y, 40);
  EXPECT_EQ(f.Text(Control::MainWindow), "Vistrane - HTML 갤러리 생성기");
  EXPECT_EQ(f.Text(Control::TitleField), "이미지 갤러리");
  // The theme read from the file yields to the background code.
  EXPECT_EQ(f.Text(Control::ThemeList), "light");
  EXPECT_TRUE(f.window.Enabled(Control::OpenHtmlButton));
}

TEST(BuildMainWindow, FontThatCannotLoadIsNoObstacle) {
  FrontEndFixture f;
  f.window.font_available = false;
  f.Build();
  EXPECT_TRUE(f.window.shown);
  // The whole form is still created, thirty controls, whatever the font does.
  EXPECT_EQ(f.window.creation_order.size(), 30u);
}

TEST(BuildMainWindow, FailsWhenTheWindowCannotBeOpened) {
  FrontEndFixture f;
  f.window.can_open_window = false;
  // Calls BuildMainWindow itself to see its result; no control may be created without a window.
  EXPECT_FALSE(BuildMainWindow(f.state));
  EXPECT_TRUE(f.window.creation_order.empty());
}

TEST(CopyPreset, CopiesTheSelectedPresetUnlessEmpty) {
  FrontEndFixture f;
  f.Build();
  f.window.Pick(Control::ThumbPresetList, "300");
  CopyPreset(f.state, Control::ThumbPresetList, Control::ThumbField);
  EXPECT_EQ(f.Text(Control::ThumbField), "300");

  // Copying goes one way: typing 250 leaves the preset list at 300.
  f.Type(Control::ThumbField, "250");
  EXPECT_EQ(f.Text(Control::ThumbPresetList), "300");

  // With -1 no entry is selected, so the list has no text to copy and the field keeps its 10.
  f.window.controls[Control::CountPresetList].selected = -1;
  CopyPreset(f.state, Control::CountPresetList, Control::CountField);
  EXPECT_EQ(f.Text(Control::CountField), "10");
}

TEST(ThemeCoupling, ThemeWritesItsColourAndTheColourPicksTheTheme) {
  struct Case {
    const char* background;
    const char* chosen;
    const char* background_after;
    const char* theme_after;
  } cases[] = {
      {"#E6E6FA", "dark", "#1E1E1E", "dark"},
      {"#1E1E1E", "light", "#E6E6FA", "light"},
      {"#e6e6fa ", "none", "#e6e6fa ", "light"},
      {" #1e1e1e", "none", " #1e1e1e", "dark"},
      {"#123456", "none", "#123456", "none"},
      {"", "none", "", "none"},
  };
  // The order matters, as the second call reads the colour the first may have written. Choosing
  // dark over #E6E6FA writes #1E1E1E, which then selects dark. "none" writes no colour, so
  // "#e6e6fa " stays as typed, space included, and moves the list to light.
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.Build();
    f.Type(Control::BgField, c.background);
    f.window.Pick(Control::ThemeList, c.chosen);
    // Disabled first, so that the last check can pass only if one of the two calls enables the
    // list.
    f.window.SetEnabled(Control::ThemeList, false);
    BackgroundFromTheme(f.state);
    ThemeFromBackground(f.state);
    EXPECT_EQ(f.Text(Control::BgField), c.background_after) << c.background;
    EXPECT_EQ(f.Text(Control::ThemeList), c.theme_after) << c.background;
    EXPECT_TRUE(f.window.Enabled(Control::ThemeList));
  }
}

// Case and spaces at the ends are ignored, but the rest has to match exactly: #E6E6FB is one step
// off and gives none, and so does a leading tab, which is not trimmed.
TEST(ThemeCoupling, TypedColourSelectsItsTheme) {
  struct Case {
    const char* background;
    const char* theme;
  } cases[] = {
      {"#1e1e1e", "dark"}, {"  #E6E6FA  ", "light"}, {"#E6E6FB", "none"},
      {"", "none"},        {"\t#1E1E1E", "none"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.Build();
    f.Type(Control::BgField, c.background);
    ThemeFromBackground(f.state);
    EXPECT_EQ(f.Text(Control::ThemeList), c.theme) << c.background;
  }
}

}  // namespace
