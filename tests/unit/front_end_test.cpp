/*
 * Drives the whole front end against the in-memory machine and checks what is left in the
 * controls, messages, engine processes and settings text. A test first queues clicks, changes,
 * drops and idle steps on the fake window, because the call that plays them, StartFrontEnd or
 * RunEventLoop, returns only once the script is played out. A callback given with an event runs
 * when its turn comes, which is how a test changes or reads things in mid-loop. RunEventLoop works
 * on the fixture's built window and state; StartFrontEnd is handed just the platform, window and
 * runner, so its tests put settings and arguments in place beforehand.
 */
#include "frontend/core/front_end.h"

#include <gtest/gtest.h>

#include "frontend/core/ui_text.h"
#include "tests/unit/front_end_fixture.h"

namespace {

TEST(StartFrontEnd, WithoutEngineShowsTheNoticeAndOpensNoWindow) {
  FrontEndFixture f;
  // The fixture's constructor puts the engine among the files; clearing them takes it away while
  // the folder C:\Tools stays.
  f.platform.files.clear();
  // The result is 0 here as well: the notice is the only sign that the engine was not there.
  EXPECT_EQ(StartFrontEnd(f.platform, f.window, f.runner), 0);
  EXPECT_FALSE(f.window.opened);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Notice");
  // The path shown is the folder that was searched, with its closing backslash, not the engine's
  // full path.
  EXPECT_EQ(f.window.messages[0].text,
            "vistrane.exe was not found.\r\n\r\nPath: C:\\Tools\\");
}

TEST(StartFrontEnd, NoticeIsEnglishWhateverTheSettingsSay) {
  FrontEndFixture f;
  f.platform.files.clear();
  f.platform.ui_language = 0x412;
  // Written after the clear, which would otherwise remove the settings too and leave the test with
  // nothing to ignore.
  f.platform.files[FrontEndFixture::kSettings] = "[Vistrane-GUI]\r\nlang = ko";
  StartFrontEnd(f.platform, f.window, f.runner);
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].title, "Notice");
}

TEST(StartFrontEnd, OpensAtTheSavedPositionAndSavesOnClose) {
  FrontEndFixture f;
  // out_name comes last and has no line end, so that the checks below can tell a rewritten file
  // from one left as it was.
  f.platform.files[FrontEndFixture::kSettings] =
      "[Vistrane-GUI]\r\nsource_dir = C:\\Photos\r\nwindow_x = 30\r\n"
      "window_y = 40\r\nout_name = kept";
  EXPECT_EQ(StartFrontEnd(f.platform, f.window, f.runner), 0);
  EXPECT_TRUE(f.window.opened_at_position);
  EXPECT_EQ(f.window.opened_position.point.x, 30);
  EXPECT_EQ(f.window.opened_position.point.y, 40);
  EXPECT_TRUE(f.window.shown);
  const std::string saved = f.platform.files[FrontEndFixture::kSettings];
  // Saving writes the entries in its own order: out_name now follows source_dir directly and has
  // gained a line end, and the window position comes as a pair elsewhere.
  EXPECT_NE(saved.find("source_dir = C:\\Photos\r\nout_name = kept\r\n"),
            std::string::npos);
  EXPECT_NE(saved.find("window_x = 30\r\nwindow_y = 40\r\n"),
            std::string::npos);
}

TEST(RunEventLoop, DispatchesEachControlsEventToItsAction) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  // This pick is made at once, before the loop runs; the picks in the callbacks below are made as
  // their event is delivered.
  w.Pick(Control::ThumbPresetList, "300");
  w.Change(Control::ThumbPresetList);
  w.Change(Control::CountPresetList,
           [&] { w.Pick(Control::CountPresetList, "40"); });
  w.Change(Control::ThemeList, [&] { w.Pick(Control::ThemeList, "dark"); });
  w.Change(Control::LanguageList, [&] { w.Pick(Control::LanguageList, "ko"); });
  // Events that are not changes, or of controls without an action, do
  // nothing.
  w.Click(Control::BgField, [&] { w.SetText(Control::BgField, "#123456"); });
  w.Change(Control::TitleField);
  f.state.LastRefreshMs = w.now_ms + 100000;  // keep the timed refresh out
  RunEventLoop(f.state);

  EXPECT_EQ(f.Text(Control::ThumbField), "300");
  EXPECT_EQ(f.Text(Control::CountField), "40");
  // Still "dark" although the background field's text was altered: that came with a click, and it
  // takes a change event to turn the theme to "none", as the next test shows.
  EXPECT_EQ(f.Text(Control::ThemeList), "dark");
  EXPECT_EQ(f.state.UiLanguage, "ko");
  // A new language relabels the open window at once, without a restart.
  EXPECT_EQ(f.Text(Control::GenerateButton), "생성");
}

TEST(RunEventLoop, BackgroundChangeAndOutputChangeAct) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  // Added after the window was built for C:\Photos, so the button's state from that moment does
  // not know of this page.
  f.platform.files["C:\\Photos\\gallery.html"] = "<html>";
  // With the timed refresh held off, an enabled button at the end must come from the change events
  // themselves.
  f.state.LastRefreshMs = w.now_ms + 100000;
  w.Change(Control::BgField, [&] { w.SetText(Control::BgField, "#123456"); });
  w.Change(Control::OutputField,
           [&] { w.SetText(Control::OutputField, "gallery"); });
  RunEventLoop(f.state);
  // A background typed by hand no longer belongs to a named theme, so the list falls back to
  // "none".
  EXPECT_EQ(f.Text(Control::ThemeList), "none");
  EXPECT_TRUE(w.Enabled(Control::OpenHtmlButton));
}

TEST(RunEventLoop, ButtonsActOnAnyEvent) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  f.platform.AddFolder("D:\\Pictures", {});
  f.platform.files["D:\\Pictures\\index.html"] = "<html>";
  // The closing backslash is there on purpose: the source directory checked below has lost it.
  w.picked_folder = "D:\\Pictures\\";
  f.state.LastRefreshMs = w.now_ms + 100000;
  w.Click(Control::PickSourceButton);
  // A change event, not a click, and queued after the pick: the page opened must be the one in the
  // new folder, D:\Pictures, not in C:\Photos.
  w.Change(Control::OpenHtmlButton);
  w.Click(Control::HelpButton);
  RunEventLoop(f.state);
  // The fake notes each picker call as title, bar, starting folder; the picker starts from the
  // current source.
  EXPECT_EQ(w.picker_calls,
            std::vector<std::string>{"Select Source Directory|C:\\Photos"});
  EXPECT_EQ(f.state.SourceDirectory, "D:\\Pictures");
  EXPECT_EQ(w.opened_documents,
            std::vector<std::string>{"D:\\Pictures\\index.html"});
  EXPECT_EQ(w.help_windows.size(), 1u);
}

TEST(RunEventLoop, CancelledPickerChangesNothing) {
  FrontEndFixture f;
  f.BuildForPhotos();
  // No picked_folder is set here, which is how the fake window plays a cancelled picker.
  f.window.Click(Control::PickSourceButton);
  RunEventLoop(f.state);
  EXPECT_EQ(f.state.SourceDirectory, "C:\\Photos");
}

TEST(RunEventLoop, IdleRefreshSeesThePageComeAndGoEvery400Ms) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  f.state.LastRefreshMs = w.now_ms;
  // Each flag starts as the opposite of what is expected at the end, so a callback that did not
  // run fails the test.
  bool before_due = true, when_due = false, gone_before_due = false,
       gone_when_due = true;
  auto page = [&] { f.platform.files[FrontEndFixture::kPage] = "<html>"; };
  auto no_page = [&] { f.platform.files.erase(FrontEndFixture::kPage); };
  auto button = [&] { return w.Enabled(Control::OpenHtmlButton); };
  w.Idle(400, page);  // 400: not yet due
  // Readings get a step of their own, 0 ms long: it leaves the clock alone and comes after the
  // loop has dealt with the step before.
  w.Idle(0, [&] { before_due = button(); });
  w.Idle(1, [&] {});  // 401: refreshed
  w.Idle(0, [&] { when_due = button(); });
  // The count starts again from the refresh at 401: this step brings the clock to 801, just 400
  // later and not yet due, and the 1 ms step below makes it 802, which is.
  w.Idle(400, no_page);
  w.Idle(0, [&] { gone_before_due = button(); });
  w.Idle(1, [&] {});
  w.Idle(0, [&] { gone_when_due = button(); });
  RunEventLoop(f.state);
  EXPECT_FALSE(before_due);
  EXPECT_TRUE(when_due);
  EXPECT_TRUE(gone_before_due);
  EXPECT_FALSE(gone_when_due);
}

TEST(RunEventLoop, RunEndsOnTheNextPollAndIsReported) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  bool running_after_click = false;
  w.Click(Control::GenerateButton);
  w.Idle(25, [&] { running_after_click = f.state.Running; });
  // Exit acts on the last process started, so it has to wait in a callback until the click has
  // started one; called before the loop it would find the map empty.
  w.Idle(25, [&] { f.runner.Exit(2); });
  RunEventLoop(f.state);
  EXPECT_TRUE(running_after_click);
  EXPECT_FALSE(f.state.Running);
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_EQ(w.messages[0].text, "Failed to run vistrane.exe. (ExitCode=2)");
}

TEST(RunEventLoop, NoTimedRefreshWhileRunning) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  bool button_during_run = true;
  w.Click(Control::GenerateButton);
  // 1000 ms is far beyond the 400 ms refresh interval, so only the run itself can keep the button
  // from noticing the new page.
  w.Idle(1000, [&] { f.platform.files[FrontEndFixture::kPage] = "<html>"; });
  w.Idle(0, [&] { button_during_run = w.Enabled(Control::OpenHtmlButton); });
  w.Idle(25, [&] { f.runner.Exit(0); });
  w.Idle(0, [&] {});
  RunEventLoop(f.state);
  EXPECT_FALSE(button_during_run);
  // The end of the run brings the button up to date, and exit code 0 is reported without a
  // message.
  EXPECT_TRUE(w.Enabled(Control::OpenHtmlButton));
  EXPECT_TRUE(w.messages.empty());
}

TEST(RunEventLoop, CloseDuringARunEndsTheEngineAndStillSaves) {
  FrontEndFixture f;
  f.BuildForPhotos();
  f.window.Click(Control::GenerateButton,
                 [&] { f.Type(Control::OutputField, "first"); });
  f.window.Idle(25, [&] {
    // Whatever was saved up to now is thrown away, so the text found at the end must have been
    // written by the save on closing.
    f.platform.files.erase(FrontEndFixture::kSettings);
    f.Type(Control::OutputField, "changed during the run");
  });
  // The script runs out with the engine still going, which amounts to closing the window during
  // the run.
  RunEventLoop(f.state);
  ASSERT_EQ(f.runner.processes.size(), 1u);
  // Both flags together also prove the order: the fake no longer finds a released process, so a
  // Terminate after Release would leave terminated false.
  EXPECT_TRUE(f.runner.Last().terminated);
  EXPECT_EQ(f.runner.Last().exit_code, -1);
  EXPECT_TRUE(f.runner.Last().released);
  EXPECT_FALSE(f.state.EngineProcess.IsSet());
  EXPECT_NE(f.platform.files[FrontEndFixture::kSettings].find(
                "out_name = changed during the run\r\n"),
            std::string::npos);
}

TEST(RunEventLoop, AtMostOneEngineAtATime) {
  FrontEndFixture f;
  f.BuildForPhotos();
  FakeWindowSystem& w = f.window;
  w.Click(Control::GenerateButton);
  w.Click(Control::GenerateButton);
  w.Idle(25);
  w.Click(Control::GenerateButton);
  w.Idle(25, [&] { f.runner.Exit(0); });
  w.Click(Control::GenerateButton);
  w.Click(Control::GenerateButton);
  RunEventLoop(f.state);
  // Of the five clicks two reach the runner, the first and the one after Exit(0); the others fall
  // within a run. Refused starts would count too, since the fake counts every attempt.
  EXPECT_EQ(f.runner.start_attempts, 2);
  EXPECT_EQ(f.runner.most_alive_at_once, 1);
}

}  // namespace

namespace {

TEST(DroppedPath, FolderIsChosenFileStandsForItsFolderRefusedWhileRunning) {
  FrontEndFixture f;
  f.platform.AddFolder("C:\\Photos\\Beach", {});
  f.platform.files["C:\\Photos\\Beach\\sea.png"] = "png";
  f.platform.files["C:\\Photos\\Beach\\index.html"] = "<html>";
  std::vector<std::string> chosen;
  // The field changes with each drop, so its text is collected step by step while the loop runs.
  auto note = [&] { chosen.push_back(f.window.TextOf(Control::SourceField)); };
  f.window.Drop({"C:\\Photos\\"});
  f.window.Idle(25, note);
  f.window.Drop({"C:\\Photos\\Beach\\sea.png"});
  f.window.Idle(25, [&] {
    note();
    // Chosen like the "..." button does: Open HTML follows at once.
    EXPECT_TRUE(f.window.Enabled(Control::OpenHtmlButton));
  });
  // Nothing ends this process, so the run lasts to the end of the script and the drop that follows
  // falls within it.
  f.window.Click(Control::GenerateButton);
  f.window.Drop({"C:\\Photos\\"});
  f.window.Idle(25, note);
  StartFrontEnd(f.platform, f.window, f.runner);
  EXPECT_EQ(chosen, (std::vector<std::string>{"C:\\Photos", "C:\\Photos\\Beach",
                                              "C:\\Photos\\Beach"}));
  EXPECT_EQ(f.window.TextOf(Control::SourceField), "C:\\Photos\\Beach");
  // The drop during the run is not lost in silence.
  ASSERT_EQ(f.window.messages.size(), 1u);
  EXPECT_EQ(f.window.messages[0].text, UiText("en", Ui::MsgBusyDrop));
}

// Several items at once, on the window or on the command line (Send To, a
// drop on the program's icon): one rule for both, the first folder among
// them, else the first item's folder, and the title names the folder taken
// until the form changes.
TEST(DroppedPath, OfSeveralTheFirstFolderIsTakenAndTheTitleNamesIt) {
  // english and korean are the endings added to the plain window title, empty when just one item
  // counts. In the first row Harbour wins though a file comes before it and the folder Beach after
  // it, and the count of 3 includes the file.
  struct Case {
    std::vector<std::string> paths;
    const char* chosen;
    const char* english;
    const char* korean;
  } cases[] = {
      {{"C:\\Photos\\Beach\\sea.png", "C:\\Photos\\Harbour",
        "C:\\Photos\\Beach"},
       "C:\\Photos\\Harbour",
       " - of 3 dropped items, the folder Harbour is used",
       " - 놓은 항목 3개 중 Harbour 폴더를 씁니다"},
      {{"C:\\Photos\\Beach\\sea.png", "C:\\Photos\\Harbour\\boat.png"},
       "C:\\Photos\\Beach",
       " - of 2 dropped items, the folder Beach is used",
       " - 놓은 항목 2개 중 Beach 폴더를 씁니다"},
      // Relative, from a console: made full before it is compared.
      {{"Beach\\sea.png", "Harbour"},
       "C:\\Photos\\Harbour",
       " - of 2 dropped items, the folder Harbour is used",
       " - 놓은 항목 2개 중 Harbour 폴더를 씁니다"},
      // A drive root has no last name; it is named whole.
      {{"C:\\Photos\\Beach\\sea.png", "D:\\"},
       "D:\\",
       " - of 2 dropped items, the folder D:\\ is used",
       " - 놓은 항목 2개 중 D:\\ 폴더를 씁니다"},
      {{"C:\\Photos\\Harbour"}, "C:\\Photos\\Harbour", "", ""},
      // Empty arguments beside a real one are not items.
      {{"", "C:\\Photos\\Beach\\sea.png", " "}, "C:\\Photos\\Beach", "", ""},
      {{"C:\\Photos\\Beach\\sea.png"}, "C:\\Photos\\Beach", "", ""},
  };
  for (const Case& c : cases) {
    // Each of the 7 rows is played four times, by both roads and in both languages, on a fresh
    // fixture each time.
    for (const bool on_the_icon : {false, true}) {
      for (const char* language : {"en", "ko"}) {
        FrontEndFixture f;
        f.platform.AddFolder("C:\\Photos\\Beach", {});
        f.platform.AddFolder("C:\\Photos\\Harbour", {});
        f.platform.AddFolder("D:", {});
        f.platform.files["C:\\Photos\\Beach\\sea.png"] = "png";
        f.platform.files["C:\\Photos\\Harbour\\boat.png"] = "png";
        f.platform.canonical = {
            {"Beach\\sea.png", "C:\\Photos\\Beach\\sea.png"},
            {"Harbour", "C:\\Photos\\Harbour"},
        };
        // The saved folder C:\Work is no row's answer, so a path that was ignored cannot pass by
        // luck.
        f.platform.files[FrontEndFixture::kSettings] =
            std::string("[Vistrane-GUI]\r\nsource_dir = C:\\Work\r\nlang = ") +
            language;
        std::string title_at_start;
        if (on_the_icon) {
          f.platform.arguments = c.paths;
        } else {
          f.window.Drop(c.paths);
        }
        f.window.Idle(25,
                      [&] { title_at_start = f.Text(Control::MainWindow); });
        // The note goes with the next change of the form.
        f.window.Change(Control::OutputField);
        StartFrontEnd(f.platform, f.window, f.runner);
        const std::string plain = UiText(language, Ui::WindowTitle);
        const bool korean = std::string(language) == "ko";
        EXPECT_EQ(f.window.TextOf(Control::SourceField), c.chosen);
        EXPECT_EQ(title_at_start, plain + (korean ? c.korean : c.english))
            << on_the_icon;
        // By now the change of the output field has been handled, so the title is plain again,
        // whatever ending it had at the start.
        EXPECT_EQ(f.Text(Control::MainWindow), plain);
      }
    }
  }
}

TEST(StartFrontEnd, FolderOnTheCommandLineWinsOverTheSavedOne) {
  // A null argument means an empty command line; an empty string is passed on as a real argument
  // that names nothing. Both must end at the saved folder.
  struct Case {
    const char* argument;
    const char* chosen;
  } cases[] = {
      {"C:\\Photos\\Beach", "C:\\Photos\\Beach"},
      {"C:\\Photos\\Beach\\sea.png", "C:\\Photos\\Beach"},
      // Send To hands a drive root over as "D:\", which must stay one.
      {"D:\\", "D:\\"},
      {nullptr, "C:\\Photos"},
      // Relative, from a console or a shortcut: made full before it is
      // shown or saved, or the next start elsewhere would point elsewhere.
      {".", "C:\\Work"},
      {"Beach", "C:\\Photos\\Beach"},
      {"..\\Photos\\Beach\\", "C:\\Photos\\Beach"},
      {"Beach/sea.png", "C:\\Photos\\Beach"},
      // A script's empty "%1" names nothing and keeps the saved folder.
      {"", "C:\\Photos"},
      {"  ", "C:\\Photos"},
  };
  for (const Case& c : cases) {
    FrontEndFixture f;
    f.platform.AddFolder("C:\\Photos\\Beach", {});
    f.platform.AddFolder("C:\\Work", {});
    f.platform.files["C:\\Photos\\Beach\\sea.png"] = "png";
    // What GetFullPathNameW makes of them with C:\\Work or C:\\Photos as
    // the working folder of that moment.
    f.platform.canonical = {
        {".", "C:\\Work"},
        {"Beach", "C:\\Photos\\Beach"},
        {"..\\Photos\\Beach\\", "C:\\Photos\\Beach"},
        {"Beach/sea.png", "C:\\Photos\\Beach\\sea.png"},
    };
    f.platform.files[FrontEndFixture::kSettings] =
        "[Vistrane-GUI]\r\nsource_dir = C:\\Photos";
    if (c.argument != nullptr) f.platform.arguments = {c.argument};
    StartFrontEnd(f.platform, f.window, f.runner);
    EXPECT_EQ(f.window.TextOf(Control::SourceField), c.chosen);
    // The folder taken also replaces the saved one on closing. The line end belongs to the search:
    // without it, "C:\Photos" would be found in "C:\Photos\Beach" as well.
    EXPECT_NE(f.platform.files[FrontEndFixture::kSettings].find(
                  std::string("source_dir = ") + c.chosen + "\r\n"),
              std::string::npos)
        << c.chosen;
    // The keyboard starts where typing goes, not in the read-only field.
    EXPECT_EQ(f.window.focused, Control::OutputField);
  }
}

}  // namespace
