/*
 * Checks that the front end's settings survive being written to an ini file beside the program and
 * read back, with the files and the window held in memory by a fixture. Values go in through the
 * platform's file map or through the form's controls, and the tests look at the other end: exact
 * bytes, control texts or fields of the state. Build loads the settings into the form, while the
 * window position takes its own route through LoadWindowPosition, which the tests call before
 * Build opens the window. A restart is played by a second fixture that is given the first one's
 * files.
 */
#include "frontend/core/settings.h"

#include <gtest/gtest.h>

#include "tests/unit/front_end_fixture.h"
#include "tests/unit/utf16_bytes.h"

namespace {

// The UTF-8 byte-order mark. A save starts the file with it, except when the file that was loaded
// held valid non-ASCII UTF-8 without one.
constexpr char kBom[] = "\xEF\xBB\xBF";

// Only the extension of the program's own path changes, so the folder, spaces included, is kept as
// it is.
TEST(SettingsFilePath, LiesBesideTheProgram) {
  FakePlatform platform;
  platform.program_path = "C:\\Program Files\\Vistrane\\vistrane-gui.exe";
  EXPECT_EQ(SettingsFilePath(platform),
            "C:\\Program Files\\Vistrane\\vistrane-gui.ini");
}

// The whole file is compared byte for byte, which fixes the order of the keys, the CRLF line ends
// and the absence of a line end after the closing comment. A new key therefore has to be added
// here at its exact place.
TEST(SaveSettings, WritesTheExactFile) {
  FrontEndFixture f;
  // The last line of the file stops at the minute: 14:03:09 is written as 14:03.
  f.platform.now = {2024, 5, 1, 14, 3, 9};
  f.BuildForPhotos();
  // A negative coordinate is valid, as on a monitor left of the main one. At 96 dpi logical and
  // screen pixels are equal, so both numbers reach the file unchanged.
  f.window.outer_position = {-8, 1200};
  ASSERT_TRUE(SaveSettings(f.state));
  EXPECT_EQ(f.platform.files[FrontEndFixture::kSettings],
            std::string(kBom) +
                "[Vistrane-GUI]\r\n"
                "source_dir = C:\\Photos\r\n"
                "out_name = index\r\n"
                "extensions = png, jpg, jpeg\r\n"
                "thumb_size = 100\r\n"
                "thumb_preset = 100\r\n"
                "img_count = 10\r\n"
                "img_count_preset = 10\r\n"
                "page_title = Image Gallery\r\n"
                "theme = light\r\n"
                "bg_code = #E6E6FA\r\n"
                "lang = auto\r\n"
                "thumbnails = 0\r\n"
                "window_x = -8\r\n"
                "window_y = 1200\r\n"
                "window_dpi = 96\r\n"
                "; Last Write: 2024-05-01 14:03");
}

// Each value typed or picked here differs from the form's default, so a key lost in the save or in
// the load would leave a default in the second form and fail the comparison.
TEST(SaveSettings, RoundTripRestoresTheForm) {
  FrontEndFixture first;
  first.BuildForPhotos();
  first.Type(Control::OutputField, "gallery");
  first.Type(Control::ExtensionsField, "jpg");
  first.Type(Control::ThumbField, "250");
  first.window.Pick(Control::ThumbPresetList, "300");
  // The field's text is saved as typed, not as the number read from it; the second form must show
  // "12px" and not "12".
  first.Type(Control::CountField, "12px");
  first.window.Pick(Control::CountPresetList, "40");
  // The value itself holds quotes and an equals sign. It comes back whole only if the line is
  // split at its first "=" and the quotes are left alone.
  first.Type(Control::TitleField, "여름 \"휴가\" = 2024");
  first.Type(Control::BgField, "#1E1E1E");
  first.window.Pick(Control::ThemeList, "dark");
  first.window.Pick(Control::LanguageList, "ko");
  first.window.SetChecked(Control::ThumbnailsCheck, true);
  first.window.outer_position = {321, 654};
  ASSERT_TRUE(SaveSettings(first.state));

  FrontEndFixture second;
  second.platform.files = first.platform.files;
  // This needs only the files, not a built form, and it has to run before Build for the saved
  // place to be known when the window opens.
  LoadWindowPosition(second.state);
  EXPECT_TRUE(second.state.HasSavedPosition);
  EXPECT_EQ(second.state.SavedX, 321);
  EXPECT_EQ(second.state.SavedY, 654);
  second.Build();
  EXPECT_EQ(second.state.SourceDirectory, "C:\\Photos");
  for (Control c :
       {Control::OutputField, Control::ExtensionsField, Control::ThumbField,
        Control::ThumbPresetList, Control::CountField, Control::CountPresetList,
        Control::TitleField, Control::BgField, Control::ThemeList,
        Control::LanguageList}) {
    EXPECT_EQ(second.Text(c), first.Text(c)) << static_cast<int>(c);
  }
  EXPECT_TRUE(second.window.IsChecked(Control::ThumbnailsCheck));
  // The list shows the choice, while UiLanguage is the language in use; Build has to bring both
  // back.
  EXPECT_EQ(second.state.UiLanguage, "ko");
}

// A file edited by hand in any of the encodings Notepad offers (or an older
// version wrote) keeps its values through a load and the save at the close:
// the value shown, how the file is written back, and what it shows then.
TEST(SaveSettings, KeepsHandEditedValuesInEveryEncoding) {
  const std::string lines = "[Vistrane-GUI]\r\npage_title = ";
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;
    // False only for valid UTF-8 with non-ASCII characters and no mark, which is written back the
    // way it came. Plain ASCII, ANSI, UTF-16 and broken UTF-8 all gain the mark.
    bool written_with_mark;
  } cases[] = {
      {"ANSI, Korean code page", lines + "\xC7\xD1\xB1\xDB \xBB\xE7\xC1\xF8",
       "한글 사진", true},
      {"ANSI, Western code page", lines + "Caf\xE9 \xA9", "Café ©", true},
      {"UTF-8 with mark", kBom + lines + "한글 사진", "한글 사진", true},
      {"UTF-8 without mark (Notepad)", lines + "한글 사진", "한글 사진", false},
      {"UTF-8 without mark, NFD", lines + "Cafe\xCC\x81", "Cafe\xCC\x81",
       false},
      {"plain ASCII", lines + "Holiday", "Holiday", true},
      {"UTF-16 LE",
       Utf16Bytes(u"[Vistrane-GUI]\r\npage_title = 한글 사진", false),
       "한글 사진", true},
      {"UTF-16 BE",
       Utf16Bytes(u"[Vistrane-GUI]\r\npage_title = 한글 사진", true),
       "한글 사진", true},
      // Cut in the middle of a character: not UTF-8, so the old ANSI rule.
      {"invalid UTF-8", lines + "\xED\x95\x9C\xEA\xB8", "\xED\x95\x9C\xEA\xB8",
       true},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    // The fake platform turns these byte runs into text as an ANSI code page would. The table has
    // to be filled before Build, which reads the file. The invalid UTF-8 row matches no entry, so
    // its bytes are shown unchanged.
    f.platform.ansi_words = {{"\xC7\xD1\xB1\xDB", "한글"},
                             {"\xBB\xE7\xC1\xF8", "사진"},
                             {"\xE9", "é"},
                             {"\xA9", "©"}};
    f.platform.files[FrontEndFixture::kSettings] = c.bytes;
    f.Build();
    EXPECT_EQ(f.Text(Control::TitleField), c.shown) << c.name;
    ASSERT_TRUE(SaveSettings(f.state)) << c.name;
    const std::string saved = f.platform.files[FrontEndFixture::kSettings];
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the mark.
    EXPECT_EQ(saved.rfind(kBom, 0) == 0, c.written_with_mark) << c.name;
    EXPECT_NE(saved.find(std::string("page_title = ") + c.shown + "\r\n"),
              std::string::npos)
        << c.name;

    // A value can be right after the first load and still be misread from the encoding it was
    // saved in, so a fresh form with the same code page reads the saved file once more.
    FrontEndFixture again;
    again.platform.ansi_words = f.platform.ansi_words;
    again.platform.files = f.platform.files;
    again.Build();
    EXPECT_EQ(again.Text(Control::TitleField), c.shown) << c.name;
  }
}

TEST(SaveSettings, ReplacesTheFileOnlyWhenFullyWritten) {
  FrontEndFixture f;
  f.BuildForPhotos();
  // Set after the form is built, so this text is never loaded as settings and only the failed save
  // could change it.
  f.platform.files[FrontEndFixture::kSettings] = "previous";
  f.platform.fail_writes = true;
  EXPECT_FALSE(SaveSettings(f.state));
  EXPECT_EQ(f.platform.files[FrontEndFixture::kSettings], "previous");

  // Writes succeed again from here on, so these two failures come from the path alone: a folder
  // that is not there, then an empty path.
  f.state.SettingsPath = "C:\\Missing\\vistrane-gui.ini";
  f.platform.fail_writes = false;
  EXPECT_FALSE(SaveSettings(f.state));
  f.state.SettingsPath = "";
  EXPECT_FALSE(SaveSettings(f.state));
}

// x and y are compared only where has_position is true; the zeros in the other rows are not
// checked.
struct PositionCase {
  const char* lines;
  bool has_position;
  int x, y;
};

// A coordinate counts as given when its key has a value that is not blank. The value then follows
// the shared number rule, so "abc" is given and reads as 0, and "$10" is hexadecimal and reads as
// 16. Key names match in any letter case.
TEST(LoadWindowPosition, NeedsBothCoordinates) {
  const PositionCase cases[] = {
      {"window_x = 30\r\nwindow_y = 40", true, 30, 40},
      {"window_x = 30", false, 0, 0},
      {"window_y = 40", false, 0, 0},
      {"window_x = abc\r\nwindow_y = 40", true, 0, 40},
      {"window_x =   \r\nwindow_y = 40", false, 0, 0},
      {"WINDOW_X = -1920\r\nWindow_Y = $10", true, -1920, 16},
  };
  for (const PositionCase& c : cases) {
    FrontEndFixture f;
    f.platform.files[FrontEndFixture::kSettings] =
        std::string("[Vistrane-GUI]\r\n") + c.lines;
    LoadWindowPosition(f.state);
    EXPECT_EQ(f.state.HasSavedPosition, c.has_position) << c.lines;
    if (c.has_position) {
      EXPECT_EQ(f.state.SavedX, c.x) << c.lines;
      EXPECT_EQ(f.state.SavedY, c.y) << c.lines;
    }
  }
  FrontEndFixture without_file;
  LoadWindowPosition(without_file.state);
  EXPECT_FALSE(without_file.state.HasSavedPosition);
}

// One line of the file, the control in which its effect is seen, and the text that control must
// then show.
struct LoadCase {
  const char* line;
  Control control;
  const char* shown;
};

// Lists accept only what they offer: a thumb_preset of 150 leaves 100 selected, while 400 is
// taken. The language is matched in any letter case and falls back to "auto", but "Dark" does not
// match "dark". Text fields take the value without its outer spaces, and an empty page_title
// empties the field instead of bringing back the default.
TEST(LoadSettings, AppliesEachKeyByItsRule) {
  const LoadCase cases[] = {
      {"lang = KO", Control::LanguageList, "ko"},
      {"lang = en", Control::LanguageList, "en"},
      {"lang = fr", Control::LanguageList, "auto"},
      {"lang =", Control::LanguageList, "auto"},
      {"theme = Dark", Control::ThemeList, "light"},
      {"thumb_preset = 150", Control::ThumbPresetList, "100"},
      {"thumb_preset = 400", Control::ThumbPresetList, "400"},
      {"img_count_preset = 30", Control::CountPresetList, "30"},
      {"page_title =", Control::TitleField, ""},
      {"page_title =   My Trip  ", Control::TitleField, "My Trip"},
      {"out_name = gallery", Control::OutputField, "gallery"},
      {"thumb_size = 12px", Control::ThumbField, "12px"},
      {"bg_code = #123456", Control::BgField, "#123456"},
      {"unrelated = 1", Control::TitleField, "Image Gallery"},
  };
  for (const LoadCase& c : cases) {
    FrontEndFixture f;
    f.platform.files[FrontEndFixture::kSettings] =
        std::string(kBom) + "[Vistrane-GUI]\r\n" + c.line;
    f.Build();
    EXPECT_EQ(f.Text(c.control), c.shown) << c.line;
  }
}

// The section name matches in any letter case. The folder is brought to one form, so
// "D:/Pictures/" becomes "D:\Pictures", with backslashes and no separator at the end.
TEST(LoadSettings, SourceFolderFromTheFileOrTheProgramsFolder) {
  FrontEndFixture f;
  f.platform.files[FrontEndFixture::kSettings] =
      "[vistrane-gui]\r\nsource_dir = D:/Pictures/";
  f.Build();
  EXPECT_EQ(f.state.SourceDirectory, "D:\\Pictures");

  // The same key under another section is ignored, which leaves the default folder.
  FrontEndFixture other_section;
  other_section.platform.files[FrontEndFixture::kSettings] =
      "[Other]\r\nsource_dir = D:\\Pictures";
  other_section.Build();
  EXPECT_EQ(other_section.state.SourceDirectory, "C:\\Tools");
}

// Saved in the file's own lower-case spelling; the capitalised one that
// earlier versions wrote still reads.
TEST(LoadSettings, ThumbnailsIsOnOnlyForANonZeroNumberInEitherSpelling) {
  const std::pair<const char*, bool> cases[] = {
      {"Thumbnails = 1", true}, {"thumbnails = 1", true},
      {"THUMBNAILS = 2", true}, {"Thumbnails = 0", false},
      {"thumbnails =", false},  {"Thumbnails = yes", false},
      {"unrelated = 1", false},
  };
  for (const auto& [line, on] : cases) {
    FrontEndFixture f;
    f.platform.files[FrontEndFixture::kSettings] =
        std::string("[Vistrane-GUI]\r\n") + line;
    f.BuildForPhotos();
    EXPECT_EQ(f.window.IsChecked(Control::ThumbnailsCheck), on) << line;
    SaveSettings(f.state);
    // The line ends on both sides make this match a whole line, so a key kept in its capitalised
    // spelling fails, and so does the 2 of "THUMBNAILS = 2": a ticked box is saved as 1.
    EXPECT_NE(f.platform.files[FrontEndFixture::kSettings].find(
                  on ? "\r\nthumbnails = 1\r\n" : "\r\nthumbnails = 0\r\n"),
              std::string::npos)
        << line;
  }
}

// The position is kept in the screens' own pixels with the density of the
// monitor the window was on, so it comes back to the same place whatever
// the system's density; a file of an older version (no window_dpi) holds
// logical pixels at the system's density, as it was read before.
TEST(WindowPosition, ComesBackToTheSamePlaceAtAnyDensity) {
  struct Case {
    const char* name;
    int saved_at_dpi;      // of the monitor the window was on
    int system_dpi_later;  // at the next start
    Point logical;         // where the window was, its monitor's logical
  } cases[] = {
      {"one 100% screen", 96, 96, {321, 654}},
      {"150% laptop, window on its 100% monitor", 96, 144, {-1500, 300}},
      {"100% system, window on a 150% monitor", 144, 96, {2000, 100}},
  };
  for (const Case& c : cases) {
    FrontEndFixture first;
    first.BuildForPhotos();
    first.window.window_dpi = c.saved_at_dpi;
    first.window.outer_position = c.logical;
    // The place in screen pixels is the measure for the comparison, because logical coordinates
    // mean different places at different densities.
    const ScreenPosition where = first.window.NormalPosition();
    ASSERT_TRUE(SaveSettings(first.state));

    FrontEndFixture second;
    second.platform.files = first.platform.files;
    // Both densities are set before Build opens the window. The window's own density equals the
    // saved one because it returns to the same monitor; only the system's differs.
    second.window.system_dpi = c.system_dpi_later;
    second.window.window_dpi = c.saved_at_dpi;
    LoadWindowPosition(second.state);
    second.Build();
    EXPECT_EQ(second.window.NormalPosition().point.x, where.point.x) << c.name;
    EXPECT_EQ(second.window.NormalPosition().point.y, where.point.y) << c.name;
    EXPECT_EQ(second.window.opened_position.dpi, c.saved_at_dpi) << c.name;
  }

  FrontEndFixture older;
  older.platform.files[FrontEndFixture::kSettings] =
      "[Vistrane-GUI]\r\nwindow_x = 200\r\nwindow_y = -100";
  LoadWindowPosition(older.state);
  // The density is set after the position was loaded, so the scaling has to happen when the window
  // opens: 200 * 144 / 96 = 300 and -100 * 144 / 96 = -150.
  older.window.system_dpi = 144;
  older.window.window_dpi = 144;
  older.Build();
  // A density of 0 tells the window that the file named none and that the position is in logical
  // pixels.
  EXPECT_EQ(older.window.opened_position.dpi, 0);
  EXPECT_EQ(older.window.NormalPosition().point.x, 300);
  EXPECT_EQ(older.window.NormalPosition().point.y, -150);
}

TEST(SelectItemByText, MatchesExactlyOrLeavesTheSelection) {
  FrontEndFixture f;
  f.Build();
  EXPECT_TRUE(SelectItemByText(f.state, Control::ThemeList, "dark"));
  EXPECT_EQ(f.Text(Control::ThemeList), "dark");
  // "light" is in the list, but the comparison respects letter case. A failed call returns false
  // and must not clear the selection, so "dark" is still there at the end.
  EXPECT_FALSE(SelectItemByText(f.state, Control::ThemeList, "Light"));
  EXPECT_FALSE(SelectItemByText(f.state, Control::ThemeList, ""));
  EXPECT_EQ(f.Text(Control::ThemeList), "dark");
}

}  // namespace
