/*
 * Drives the front end's engine runs against fakes and checks the form, the message boxes and the
 * fake processes after each step. Many tests build a form for C:\Photos, start a run, set the
 * output or exit code of the fake process and then let a poll notice it. Some call StartGeneration
 * and PollEngine directly; others queue clicks and idle time on the fake window and replay them
 * with RunEventLoop. The flag Running, the engine process handle and the page file on the fake
 * platform together decide which controls are enabled. Opening the page and showing the help are
 * covered too.
 */
#include "frontend/core/engine_runner.h"

#include <gtest/gtest.h>

#include "frontend/core/form_controls.h"
#include "frontend/core/front_end.h"
#include "frontend/core/help_window.h"
#include "frontend/core/main_window.h"
#include "frontend/core/open_html.h"
#include "frontend/core/ui_text.h"
#include "tests/unit/front_end_fixture.h"

namespace {

// The inputs are what the form's table locks during a run; Generate and
// Open HTML follow rules of their own, checked apart.
std::vector<Control> Inputs() {
  // Built from the form's own table, so a control newly marked as locked during a run is checked
  // without a change here.
  std::vector<Control> inputs;
  for (const ControlRow& row : FormControls()) {
    if (row.locked_while_running) inputs.push_back(row.control);
  }
  return inputs;
}

// The caller says whether Open HTML should be enabled, because that depends on the page file and
// not on how the run ended. A failed start with an older page present, for instance, passes true.
void ExpectIdle(FrontEndFixture& f, bool page_exists) {
  EXPECT_FALSE(f.state.Running);
  // The flag and the process handle are separate state, and the end of a run must clear both.
  EXPECT_FALSE(f.state.EngineProcess.IsSet());
  EXPECT_TRUE(f.window.Enabled(Control::GenerateButton));
  EXPECT_EQ(f.Text(Control::GenerateButton), UiText(f.state, Ui::Run));
  for (Control c : Inputs()) {
    // The control's number is printed on failure, since the loop gives no other hint which one was
    // wrong.
    EXPECT_TRUE(f.window.Enabled(c)) << static_cast<int>(c);
  }
  EXPECT_EQ(f.window.Enabled(Control::OpenHtmlButton), page_exists);
}

// Walks the whole table and not just Inputs(), so a control that must stay usable during a run is
// checked as enabled, not merely left out.
void ExpectRunning(FrontEndFixture& f) {
  EXPECT_TRUE(f.state.Running);
  // Generate stays the one button to press: it stops the run.
  EXPECT_TRUE(f.window.Enabled(Control::GenerateButton));
  EXPECT_EQ(f.Text(Control::GenerateButton), UiText(f.state, Ui::Stop));
  for (const ControlRow& row : FormControls()) {
    const bool locked =
        row.locked_while_running || row.control == Control::OpenHtmlButton;
    EXPECT_EQ(f.window.Enabled(row.control), !locked)
        << static_cast<int>(row.control);
  }
}

// The places rank as the program's own folder, then bin under the working folder, then the working
// folder itself. With files in both C:\Tools and C:\Work\bin the first wins. A bin folder beside
// the program is not searched, so C:\Tools\bin\vistrane.exe gives an empty result.
TEST(LocateEngine, TakesTheFirstExistingFileOfTheThreePlaces) {
  struct Case {
    std::vector<std::string> files;
    std::string found;
  } cases[] = {
      {{"C:\\Tools\\vistrane.exe", "C:\\Work\\bin\\vistrane.exe"},
       "C:\\Tools\\vistrane.exe"},
      {{"C:\\Work\\bin\\vistrane.exe", "C:\\Work\\vistrane.exe"},
       "C:\\Work\\bin\\vistrane.exe"},
      {{"C:\\Work\\vistrane.exe"}, "C:\\Work\\vistrane.exe"},
      {{"C:\\Tools\\bin\\vistrane.exe"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // A fresh platform for each case, so that files of an earlier case cannot satisfy a later one.
    FakePlatform platform;
    platform.program_path = "C:\\Tools\\vistrane-gui.exe";
    platform.working_folder = "C:\\Work";
    for (const std::string& file : c.files) platform.files[file] = "MZ";
    // A folder of the engine's name is no engine.
    platform.AddFolder("C:\\Tools\\vistrane.exe", {});
    EXPECT_EQ(LocateEngine(platform), c.found);
  }
}

// The notice shows the folder the program runs from, with its closing backslash, and none of the
// other places searched.
TEST(ShowMissingEngineNotice, NamesTheProgramsFolder) {
  FrontEndFixture f;
  ShowMissingEngineNotice(f.state);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Notice");
  EXPECT_EQ(f.window.messages[0].text,
            "vistrane.exe was not found.\r\n\r\nPath: C:\\Tools\\");
}

TEST(StartGeneration, StartsTheEngineHiddenInTheSourceFolder) {
  FrontEndFixture f;
  f.BuildForPhotos();
  StartGeneration(f.state);
  // ASSERT and not EXPECT: the lines below read the last process, so the test has to stop here if
  // none was started.
  ASSERT_EQ(f.runner.processes.size(), 1u);
  EXPECT_EQ(f.runner.Last().program, FrontEndFixture::kEngine);
  EXPECT_EQ(f.runner.Last().working_folder, "C:\\Photos");
  // Searching backwards from position 0 can match only at position 0, so this tests that the
  // parameters begin with the source folder.
  EXPECT_EQ(f.runner.Last().parameters.rfind("--src \"C:\\Photos\" ", 0), 0u);
  EXPECT_TRUE(f.platform.files.count(FrontEndFixture::kSettings));
  EXPECT_TRUE(f.window.messages.empty());
  ExpectRunning(f);

  // A second press while it runs starts nothing.
  StartGeneration(f.state);
  // StartGeneration called during a run does nothing. A press of the button during a run is
  // another matter: it stops the engine, as the StopGeneration tests show.
  EXPECT_EQ(f.runner.start_attempts, 1);
}

// The engine is looked for before the settings are saved, so a run that cannot happen leaves no
// settings file behind.
TEST(StartGeneration, MissingEngineFileStopsBeforeAnythingIsWritten) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.platform.files.erase(FrontEndFixture::kEngine);
  StartGeneration(f.state);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Run Error");
  EXPECT_EQ(f.window.messages[0].text, "vistrane.exe was not found.");
  EXPECT_FALSE(f.platform.files.count(FrontEndFixture::kSettings));
  EXPECT_EQ(f.runner.start_attempts, 0);
  ExpectIdle(f, false);
}

// A thumbnail size of 0 fails the input check, which comes before both the settings file and the
// start.
TEST(StartGeneration, FailedCheckWritesNothing) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.Type(Control::ThumbField, "0");
  StartGeneration(f.state);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Input Error");
  EXPECT_FALSE(f.platform.files.count(FrontEndFixture::kSettings));
  EXPECT_EQ(f.runner.start_attempts, 0);
}

TEST(StartGeneration, StartFailureReturnsToIdleWithSettingsWritten) {
  FrontEndFixture f;
  f.BuildForPhotos();
  // With a page from before in place, the idle check at the end also proves that a failed start
  // enables Open HTML again.
  f.platform.files[FrontEndFixture::kPage] = "<html>";
  f.runner.fail_start = true;
  bool locked_while_starting = false;
  // Samples the flag at the moment the box is shown. The form has to be unlocked before the
  // message appears, not only once the user has closed it.
  f.window.on_message = [&](const FakeWindowSystem::Message&) {
    locked_while_starting = f.state.Running;
  };
  StartGeneration(f.state);
  EXPECT_EQ(f.runner.start_attempts, 1);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Run Error");
  EXPECT_EQ(f.window.messages[0].text, "Failed to run vistrane.exe.");
  EXPECT_FALSE(locked_while_starting);
  // The settings are written before the start is tried, so they stay even when it fails.
  EXPECT_TRUE(f.platform.files.count(FrontEndFixture::kSettings));
  ExpectIdle(f, true);
}

// A null title marks a case that expects no box. Code 0 ends silently, while -1 is reported with
// its sign and not as a large unsigned number.
TEST(PollEngine, ReportsOnlyNonZeroExitCodes) {
  struct Case {
    int32_t code;
    const char* language;
    const char* title;
    const char* text;
  } cases[] = {
      {0, "en", nullptr, nullptr},
      {2, "en", "Run Failed", "Failed to run vistrane.exe. (ExitCode=2)"},
      {-1, "en", "Run Failed", "Failed to run vistrane.exe. (ExitCode=-1)"},
      {1, "ko", "실행 실패", "vistrane.exe 실행에 실패했습니다. (ExitCode=1)"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.BuildForPhotos();
    f.state.UiLanguage = c.language;
    StartGeneration(f.state);
    // A poll while the engine is still alive must change nothing; only the poll after Exit ends
    // the run.
    PollEngine(f.state);
    ExpectRunning(f);
    f.runner.Exit(c.code);
    // The fake engine writes no page, so the test adds one for the successful case. Open HTML
    // follows the file and not the exit code.
    if (c.code == 0) f.platform.files[FrontEndFixture::kPage] = "<html>";
    PollEngine(f.state);
    EXPECT_TRUE(f.runner.Last().released);
    ExpectIdle(f, c.code == 0);
    if (c.title == nullptr) {
      EXPECT_TRUE(f.window.messages.empty());
    } else {
      ASSERT_EQ(f.window.messages.size(), 1u) << c.code;
      EXPECT_EQ(f.window.messages[0].title, c.title);
      EXPECT_EQ(f.window.messages[0].text, c.text);
    }
  }
}

// An invalid handle yields no exit code to report, so the poll just returns the form to idle
// without a box.
TEST(PollEngine, LostHandleEndsTheRunWithoutReport) {
  FrontEndFixture f;
  f.BuildForPhotos();
  StartGeneration(f.state);
  f.runner.Last().valid = false;
  PollEngine(f.state);
  ExpectIdle(f, false);
  EXPECT_TRUE(f.window.messages.empty());
}

// The background is changed between the two calls, and ending the run brings the theme list in
// line with it: #1e1e1e selects dark.
TEST(SetRunning, AfterARunTheThemeMatchesTheBackgroundAgain) {
  FrontEndFixture f;
  f.BuildForPhotos();
  SetRunning(f.state, true);
  f.Type(Control::BgField, "#1e1e1e");
  SetRunning(f.state, false);
  EXPECT_EQ(f.Text(Control::ThemeList), "dark");
  EXPECT_TRUE(f.window.Enabled(Control::ThemeList));
}

// Changing a file or the flag does not move the button by itself, so RefreshOpenHtml is called
// after each change. The last step has a folder named other.html but no such file, and a folder
// does not count as a page.
TEST(RefreshOpenHtml, EnabledExactlyWhenIdleAndThePageExists) {
  FrontEndFixture f;
  f.BuildForPhotos();
  RefreshOpenHtml(f.state);
  EXPECT_FALSE(f.window.Enabled(Control::OpenHtmlButton));
  f.platform.files[FrontEndFixture::kPage] = "<html>";
  RefreshOpenHtml(f.state);
  EXPECT_TRUE(f.window.Enabled(Control::OpenHtmlButton));
  f.state.Running = true;
  RefreshOpenHtml(f.state);
  EXPECT_FALSE(f.window.Enabled(Control::OpenHtmlButton));
  f.state.Running = false;
  f.platform.AddFolder("C:\\Photos\\other.html", {});
  f.Type(Control::OutputField, "other");
  RefreshOpenHtml(f.state);
  EXPECT_FALSE(f.window.Enabled(Control::OpenHtmlButton));
}

// The page vanishes after the button was enabled, so the press has to look for the file again. It
// then opens nothing, disables the button and tells the user.
TEST(OpenHtml, OpensAnExistingPageOrRefreshesAndTells) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.platform.files[FrontEndFixture::kPage] = "<html>";
  RefreshOpenHtml(f.state);
  OpenHtml(f.state);
  EXPECT_EQ(f.window.opened_documents,
            std::vector<std::string>{FrontEndFixture::kPage});

  f.platform.files.erase(FrontEndFixture::kPage);
  OpenHtml(f.state);
  EXPECT_EQ(f.window.opened_documents.size(), 1u);
  EXPECT_FALSE(f.window.Enabled(Control::OpenHtmlButton));
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Notice");
  EXPECT_EQ(f.window.messages[0].text, "Output HTML file was not found.");
}

TEST(ShowHelp, EnglishOpensTheHelpWindowCentredOnTheForm) {
  FrontEndFixture f;
  f.Build();
  f.window.outer_position = {100, 200};
  ShowHelp(f.state);
  ASSERT_EQ(f.window.help_windows.size(), 1u);
  const auto& help = f.window.help_windows[0];
  // The help window is placed at the form's outer position plus half the difference between the
  // form's client size and its own. Here that is 100 + 20 across and 200 + 4 down.
  EXPECT_EQ(help.position.x, 120);
  EXPECT_EQ(help.position.y, 204);
  EXPECT_EQ(help.client.width, 460);
  EXPECT_EQ(help.client.height, 270);
  EXPECT_EQ(help.title, "Help");
  EXPECT_EQ(help.text, UiText("en", Ui::HelpBody));
  EXPECT_TRUE(f.window.messages.empty());

  // Odd differences truncate toward zero.
  f.window.client_size = {401, 201};
  ShowHelp(f.state);
  // Across, (401 - 460) / 2 = -59 / 2 gives -29, not -30; down, (201 - 270) / 2 = -69 / 2 gives
  // -34, not -35. A form smaller than the help window thus moves it up and to the left.
  EXPECT_EQ(f.window.help_windows.at(1).position.x, 100 - 29);
  EXPECT_EQ(f.window.help_windows.at(1).position.y, 200 - 34);
}

// Korean uses the message box by choice and opens no help window; English falls back to the box
// when the window cannot be opened.
TEST(ShowHelp, KoreanOrAnUnopenableWindowGivesAMessageBox) {
  FrontEndFixture korean;
  korean.Build();
  korean.state.UiLanguage = "ko";
  ShowHelp(korean.state);
  EXPECT_TRUE(korean.window.help_windows.empty());
  ASSERT_EQ(korean.window.messages.size(), 1u);
  EXPECT_EQ(korean.window.messages[0].title, "도움말");
  EXPECT_EQ(korean.window.messages[0].text, UiText("ko", Ui::HelpBody));

  FrontEndFixture no_window;
  no_window.Build();
  no_window.window.can_open_help = false;
  ShowHelp(no_window.state);
  ASSERT_EQ(no_window.window.messages.size(), 1u);
  EXPECT_EQ(no_window.window.messages[0].title, "Help");
}

}  // namespace

namespace {

// The English title of an idle form. A run appends " - " and its state to it.
constexpr char kTitle[] = "Vistrane - HTML Gallery Generator";

// The report adds the engine's warning or error line with the time stamp removed and passes over
// plain progress such as "Scan complete". The Korean line has no line end and is still used; with
// no output only the exit code is told.
TEST(PollEngine, RunFailedCarriesTheEnginesOwnLastErrorLine) {
  struct Case {
    const char* language;
    const char* output;
    const char* text;
  } cases[] = {
      {"en",
       "[2024-05-01 14:03:59] Scan complete. Total files found: 0\r\n"
       "[2024-05-01 14:03:59] [Warning] No image files found.\r\n",
       "Failed to run vistrane.exe. (ExitCode=2)\r\n"
       "[Warning] No image files found."},
      {"ko", "[2024-05-01 14:03:59] [경고] 발견된 이미지 파일이 없습니다.",
       "vistrane.exe 실행에 실패했습니다. (ExitCode=2)\r\n"
       "[경고] 발견된 이미지 파일이 없습니다."},
      {"en", "", "Failed to run vistrane.exe. (ExitCode=2)"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.BuildForPhotos();
    f.state.UiLanguage = c.language;
    StartGeneration(f.state);
    f.runner.Last().output = c.output;
    f.runner.Exit(2);
    // This is the first poll of the run, so the same poll that sees the exit must also collect the
    // output still waiting.
    PollEngine(f.state);
    // A failed ASSERT leaves the whole test and not just this case, which keeps messages[0] from
    // being read on an empty list.
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].text, c.text);
    EXPECT_EQ(f.window.messages[0].kind, MessageKind::Error);
  }
}

// Three boxes in turn: a failed input check, a failed start once the input is mended, and a page
// that does not exist. Each attempt has to return to idle, or the next would be ignored.
TEST(StartGeneration, BoxesCarryTheIconOfTheirKind) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.Type(Control::ThumbField, "0");
  StartGeneration(f.state);
  f.Type(Control::ThumbField, "100");
  f.runner.fail_start = true;
  StartGeneration(f.state);
  OpenHtml(f.state);
  ASSERT_EQ(f.window.messages.size(), 3u);
  EXPECT_EQ(f.window.messages[0].kind, MessageKind::Warning);  // Input Error
  EXPECT_EQ(f.window.messages[1].kind, MessageKind::Error);    // Run Error
  EXPECT_EQ(f.window.messages[2].kind, MessageKind::Information);  // Notice
}

TEST(StartGeneration, CommandLineTooLongForWindowsIsNotStarted) {
  FrontEndFixture f;
  f.BuildForPhotos();
  // Near the limit: the title alone fits, the whole line does not.
  f.Type(Control::TitleField, std::string(32700, 'T'));
  StartGeneration(f.state);
  // The length is checked before the runner is called. A start that Windows itself refused would
  // count as one attempt.
  EXPECT_EQ(f.runner.start_attempts, 0);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Run Error");
  EXPECT_EQ(f.window.messages[0].text, "Failed to run vistrane.exe.\r\n" +
                                           UiText("en", Ui::MsgCommandTooLong));
  ExpectIdle(f, false);

  // A long title that still fits is passed whole.
  f.window.messages.clear();
  // Windows allows 32,767 characters for a command line, so this title leaves roughly 767 for the
  // program path and the other options.
  f.Type(Control::TitleField, std::string(32000, 'T'));
  StartGeneration(f.state);
  ASSERT_EQ(f.runner.start_attempts, 1);
  EXPECT_NE(f.runner.Last().parameters.find(" --lang auto"), std::string::npos);
}

TEST(RunTitle, CountsWhileRunningAndTellsTheOutcomeUntilTheFormChanges) {
  FrontEndFixture f;
  f.BuildForPhotos();
  EXPECT_EQ(f.Text(Control::MainWindow), kTitle);
  std::vector<std::string> titles;
  auto note = [&] { titles.push_back(f.Text(Control::MainWindow)); };
  f.window.Click(Control::GenerateButton);
  // Each of these callbacks notes the title first and changes the engine afterwards, so a change
  // shows up in the title noted by the next callback.
  f.window.Idle(25, [&] {
    note();
    // Two whole Scanning lines count as 2 folders. The output breaks off inside a third line,
    // whose rest arrives with the next callback, so the reader has to join the pieces before it
    // can find the total.
    f.runner.Last().output =
        "[2024-05-01 14:03:59] Scanning: C:\\Photos\\\r\n"
        "[2024-05-01 14:03:59] Scanning: C:\\Photos\\a\\\r\n[2024-05-01 ";
  });
  f.window.Idle(25, [&] {
    note();
    f.runner.Last().output =
        "14:03:59] Scan complete. Total files found: 12345\r\n";
  });
  f.window.Idle(25, [&] {
    note();
    f.runner.Exit(0);
    f.platform.files[FrontEndFixture::kPage] = "<html>";
  });
  f.window.Idle(500, note);
  f.window.Click(Control::HelpButton, note);  // no change to the form
  // The note taken with this event still sees the old title; the plain title appears in the idle
  // step after it.
  f.window.Change(Control::TitleField, note);
  f.window.Idle(25, note);
  // The clicks and idle steps above are only queued; they run here, in order.
  RunEventLoop(f.state);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        std::string(kTitle) + " - running",
                        std::string(kTitle) + " - scanning, 2 folders",
                        std::string(kTitle) + " - 12,345 images",
                        std::string(kTitle) + " - done, 12,345 images",
                        std::string(kTitle) + " - done, 12,345 images",
                        std::string(kTitle) + " - done, 12,345 images",
                        kTitle,
                    }));
  // The busy state goes on once and off once in the whole run, not with every poll.
  EXPECT_EQ(f.window.busy_changes, (std::vector<bool>{true, false}));
  EXPECT_TRUE(f.window.messages.empty());
}

// A failed run leaves no outcome in the title: after exit code 3 the folder count is gone and
// nothing takes its place.
TEST(RunTitle, KoreanAndAFailedRunEndPlain) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.state.UiLanguage = "ko";
  StartGeneration(f.state);
  f.runner.Last().output = "[2024-05-01 14:03:59] 스캔: C:\\Photos\\\r\n";
  PollEngine(f.state);
  EXPECT_EQ(f.Text(Control::MainWindow),
            "Vistrane - HTML 갤러리 생성기 - 검색 중, 폴더 1개");
  f.runner.Exit(3);
  PollEngine(f.state);
  EXPECT_EQ(f.Text(Control::MainWindow), "Vistrane - HTML 갤러리 생성기");
  EXPECT_FALSE(f.window.busy);
}

// Stop ends the engine (the engine keeps the previous page whole), unlocks
// the form at once without a failure report, says so in the title, and a
// new run can start right away.
TEST(StopGeneration, EndsTheRunAndASecondCanStartAtOnce) {
  for (const char* language : {"en", "ko"}) {
    FrontEndFixture f;
    f.BuildForPhotos();
    f.window.Pick(Control::LanguageList, language);
    ApplyLanguage(f.state);
    f.platform.files[FrontEndFixture::kPage] = "<html>previous</html>";
    std::string title_after_stop;
    f.window.Click(Control::GenerateButton);
    // The pause sets the next click apart from the one that started the run. Without it the click
    // would count as the second half of a double click and stop nothing.
    f.window.Idle(600, [&] { ExpectRunning(f); });
    f.window.Click(Control::GenerateButton);
    f.window.Idle(25, [&] {
      ExpectIdle(f, true);
      title_after_stop = f.Text(Control::MainWindow);
      EXPECT_TRUE(f.runner.Last().terminated);
      EXPECT_TRUE(f.runner.Last().released);
    });
    // This click follows the stop after only 25 and still starts a run: the guard against double
    // clicks holds back stopping, not starting.
    f.window.Click(Control::GenerateButton);
    f.window.Idle(25, [&] {
      ExpectRunning(f);
      f.runner.Exit(0);
    });
    RunEventLoop(f.state);
    EXPECT_EQ(title_after_stop, UiText(language, Ui::WindowTitle) + " - " +
                                    UiText(language, Ui::TitleStopped));
    EXPECT_EQ(f.runner.start_attempts, 2);
    // The stopped engine has to be gone before the second starts, so two never run side by side.
    EXPECT_EQ(f.runner.most_alive_at_once, 1);
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // message to read.
    EXPECT_TRUE(f.window.messages.empty()) << f.window.messages[0].text;
    EXPECT_EQ(f.platform.files[FrontEndFixture::kPage],
              "<html>previous</html>");
  }
  // The loop compares the title with UiText itself, so the wording is pinned here once.
  EXPECT_EQ(UiText("en", Ui::TitleStopped), "stopped");
}

// With no idle time between the clicks, the second neither stops the run nor starts another.
TEST(StopGeneration, TheSecondClickOfADoubleClickDoesNotStop) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.window.Click(Control::GenerateButton);
  f.window.Click(Control::GenerateButton);
  f.window.Idle(25, [&] { ExpectRunning(f); });
  RunEventLoop(f.state);
  EXPECT_EQ(f.runner.start_attempts, 1);
}

// Both lines arrive in one poll and the later thumbnail count replaces the scan total. Numbers are
// grouped by thousands, so 2040 becomes 2,040 while 120 stays as it is.
TEST(RunTitle, ShowsThumbnailProgressInBothLanguages) {
  struct Case {
    const char* language;
    const char* output;
    const char* title;
  } cases[] = {
      {"en",
       "[2024-05-01 14:03:59] Scan complete. Total files found: 2040\r\n"
       "[2024-05-01 14:04:00] Thumbnails: 120/2040\r\n",
       "Vistrane - HTML Gallery Generator - thumbnails, 120/2,040"},
      {"ko",
       "[2024-05-01 14:03:59] 검색 완료. 총 발견된 파일 수: 2040\r\n"
       "[2024-05-01 14:04:00] 썸네일: 1999/2040\r\n",
       "Vistrane - HTML 갤러리 생성기 - 썸네일, 1,999/2,040"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.BuildForPhotos();
    f.state.UiLanguage = c.language;
    StartGeneration(f.state);
    f.runner.Last().output = c.output;
    PollEngine(f.state);
    EXPECT_EQ(f.Text(Control::MainWindow), c.title);
  }
}

// The report puts the bracketed line first and the engine's "vistrane: " line second, without that
// prefix, whichever came first in the output. An escape character becomes U+FFFD. A reason of 1000
// characters is cut to 299 and an ellipsis, 300 in all.
TEST(PollEngine, AFailureReportCarriesTheEnginesReason) {
  struct Case {
    int32_t code;
    // Strings and not plain pointers, because one case builds its texts at run time from repeated
    // characters.
    std::string output;
    std::string text;
  } cases[] = {
      {3,
       "[2024-05-01 14:04:00] [Error] Failed to create HTML file.\r\n"
       "vistrane: cannot write C:\\Photos\\index.html: Access is denied. "
       "(error 5)\r\n",
       "Failed to run vistrane.exe. (ExitCode=3)\r\n"
       "[Error] Failed to create HTML file.\r\n"
       "cannot write C:\\Photos\\index.html: Access is denied. (error 5)"},
      // The order in the pipe does not matter; a control character in a
      // name cannot break the line.
      {3,
       "vistrane: cannot write C:\\Photos\\a\x1b[2Jb.html: Access is "
       "denied.\r\n"
       "[2024-05-01 14:04:00] [Error] Failed to create HTML file.\r\n",
       "Failed to run vistrane.exe. (ExitCode=3)\r\n"
       "[Error] Failed to create HTML file.\r\n"
       "cannot write C:\\Photos\\a\uFFFD[2Jb.html: Access is denied."},
      // A reason as long as a deep path is cut.
      {3, "vistrane: " + std::string(1000, 'x') + "\r\n",
       "Failed to run vistrane.exe. (ExitCode=3)\r\n" + std::string(299, 'x') +
           "\u2026"},
      {2, "[2024-05-01 14:04:00] [Warning] No image files found.\r\n",
       "Failed to run vistrane.exe. (ExitCode=2)\r\n"
       "[Warning] No image files found."},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.BuildForPhotos();
    StartGeneration(f.state);
    f.runner.Last().output = c.output;
    f.runner.Exit(c.code);
    PollEngine(f.state);
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].text, c.text);
  }
}

}  // namespace
