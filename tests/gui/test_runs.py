"""Runs of the engine from the form: success, the failures and their
reports, runs refused before the engine starts, and a run that is watched
and ended."""

import os
import time

import pytest

from gui_support import (App, GENERATE, INPUTS, WINDOW_TITLE_EN,
                         WINDOW_TITLE_KO, base_settings, check, make_tree,
                         read_settings, wait_for, windows_path, Failure)

LOCALES = {"en": "en_US.UTF-8", "ko": "ko_KR.UTF-8"}


def test_generate_success(session, folder):
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["beach.png", "harbour/boats.png", "harbour/pier.png"])
    app = App(session, folder)
    app.write_settings(base_settings(pictures, out_name="holiday",
                                     page_title="Holiday", thumb_size="150"))
    app.start()
    window = app.main_window()
    check(app.control(window, "OutputField")["text"] == "holiday",
          "the prepared settings were not loaded")
    check(not app.control(window, "OpenHtmlButton")["enabled"],
          "Open HTML enabled before any page exists")
    session.screenshot(window, "gui-form-en.png")
    session.click_client(window, GENERATE)
    page = os.path.join(pictures, "holiday.html")

    def finished():
        for w in session.windows():
            if w["text"] == "Run Failed":
                raise Failure("the run failed: " + "".join(
                    c["text"] for c in w["children"] if c["class"] == "Static"))
        main = app.main_window()
        ready = (os.path.exists(page) and
                 app.control(main, "OpenHtmlButton")["enabled"] and
                 app.control(main, "GenerateButton")["enabled"])
        return main if ready else None
    window = wait_for("the page and an enabled Open HTML", finished, 60)
    with open(page, "rb") as data:
        check(b"<html" in data.read(4096).lower(), "the page is not HTML")
    saved = read_settings(app.settings)
    check(saved["source_dir"] == windows_path(pictures),
          f"source_dir {saved['source_dir']!r}")
    check(saved["out_name"] == "holiday" and saved["thumb_size"] == "150" and
          saved["page_title"] == "Holiday" and saved["lang"] == "en",
          f"saved form {saved}")
    # The title tells the outcome until the form changes.
    check(window["text"] == WINDOW_TITLE_EN + " - done, 3 images",
          f"title after the run {window['text']!r}")
    session.click_control(app.control(window, "OutputField"))
    session.xdotool("type", "--delay", "30", "x")
    app.find_window(WINDOW_TITLE_EN, timeout=10)
    app.close()


def test_no_engine(session, folder):
    app = App(session, folder, engine=None)
    app.start()
    text = app.message_box("Notice")
    expected = ("vistrane.exe was not found.\r\n\r\nPath: " +
                windows_path(app.app_dir) + "\\")
    check(text == expected, f"notice text {text!r}, expected {expected!r}")
    app.wait_exit()
    check(not os.path.exists(app.settings), "settings written without a window")


def no_pictures(pictures):
    os.remove(os.path.join(pictures, "one.png"))
    os.makedirs(os.path.join(pictures, "sub"))
    with open(os.path.join(pictures, "notes.txt"), "w") as note:
        note.write("no pictures here\n")


def page_place_taken(pictures):
    os.makedirs(os.path.join(pictures, "index.html"))


# Runs the engine ends with a non-zero code: (name, settings changes, what
# spoils the folder, the box's text: the form's line, then the engine's).
FAILED_RUNS = [
    ("folder without pictures", {}, no_pictures,
     "Failed to run vistrane.exe. (ExitCode=2)\r\n"
     "[Warning] No image files found."),
    ("empty background code", {"bg_code": "", "theme": "none"}, None,
     "Failed to run vistrane.exe. (ExitCode=1)\r\n"
     "[Error] Unknown option: -b"),
    # The engine's reason from its error stream comes under its log line.
    ("page cannot be written", {}, page_place_taken,
     "Failed to run vistrane.exe. (ExitCode=3)\r\n"
     "[Error] Failed to create HTML file.\r\n"
     "cannot write index.html: Access denied. (error 5)"),
    ("Korean folder without pictures", {"lang": "ko"}, no_pictures,
     "vistrane.exe 실행에 실패했습니다. (ExitCode=2)\r\n"
     "[경고] 발견된 이미지 파일이 없습니다."),
]


@pytest.mark.parametrize("changes, spoil, expected",
                         [case[1:] for case in FAILED_RUNS],
                         ids=[case[0] for case in FAILED_RUNS])
def test_run_failed_says_why(session, folder, changes, spoil, expected):
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    if spoil:
        spoil(pictures)
    app = App(session, folder)
    app.write_settings(base_settings(pictures, **changes))
    korean = changes.get("lang") == "ko"
    if korean:
        app.main_title = WINDOW_TITLE_KO
    app.start()
    session.click_client(app.main_window(), GENERATE)
    shot = ("gui-run-failed-en.png"
            if "ExitCode=2" in expected and not korean else None)
    text = app.message_box("실행 실패" if korean else "Run Failed",
                           timeout=60, screenshot=shot)
    check(text == expected, f"text {text!r}")
    window = app.main_window()
    check(window["text"] == app.main_title, f"title {window['text']!r}")
    check(app.control(window, "GenerateButton")["enabled"],
          "Generate stays disabled after the failed run")
    check(not app.control(window, "OpenHtmlButton")["enabled"],
          "Open HTML enabled without a page")
    app.close()


def remove_engine(app):
    os.remove(os.path.join(app.app_dir, "vistrane.exe"))


def damage_engine(app):
    with open(os.path.join(app.app_dir, "vistrane.exe"), "wb") as out:
        out.write(b"not a program\r\n")


# Generate pressed on a form that must not run, or cannot: (name, settings
# changes, what happens after the window is up, box title, box text, whether
# the settings file is written before the refusal).
REFUSED_RUNS = [
    ("invalid background code", {"bg_code": "#12345G", "theme": "none"}, None,
     "Input Error", "Background color must be in #RRGGBB format.", False),
    ("thumbnail size 0", {"thumb_size": "0"}, None,
     "Input Error", "Thumbnail size must be greater than 0.", False),
    # Names the engine cannot use as a page in the source folder.
    ("output name with a folder", {"out_name": "sub\\page"}, None,
     "Input Error", "The output filename must not contain a folder (\\ or /).",
     False),
    ("output name with a star", {"out_name": "a*b"}, None,
     "Input Error", "The output filename must not contain any of "
     ": * ? \" < > |.", False),
    ("output name of a device", {"out_name": "con"}, None,
     "Input Error", "The output filename must not be a reserved device name "
     "(CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9).", False),
    ("Korean output name with a folder",
     {"out_name": "sub/page", "lang": "ko"}, None,
     "입력 오류", "출력 파일명에는 폴더(\\ 또는 /)를 넣을 수 없습니다.", False),
    ("Korean output name with a star", {"out_name": "a*b", "lang": "ko"},
     None, "입력 오류", "출력 파일명에는 : * ? \" < > | 문자를 쓸 수 없습니다.",
     False),
    ("Korean output name of a device", {"out_name": "CON.backup", "lang": "ko"},
     None, "입력 오류", "출력 파일명으로 장치 예약 이름(CON, PRN, AUX, NUL, "
     "COM1-COM9, LPT1-LPT9)은 쓸 수 없습니다.", False),
    # Windows passes at most 32,767 characters: the engine would run with
    # the title cut and the options after it gone.
    ("command line too long", {"page_title": "T" * 32700}, None,
     "Run Error", "Failed to run vistrane.exe.\r\nThe settings make a command "
     "line longer than Windows can pass (32,767 characters). Please shorten "
     "the page title or the image extensions.", True),
    ("engine removed after start", {}, remove_engine,
     "Run Error", "vistrane.exe was not found.", False),
    ("engine file that is no program", {}, damage_engine,
     "Run Error", "Failed to run vistrane.exe.", True),
]


@pytest.mark.parametrize(
    "changes, after_start, title, expected, saves",
    [case[1:] for case in REFUSED_RUNS], ids=[case[0] for case in REFUSED_RUNS])
def test_refused_runs(session, folder, changes, after_start, title, expected,
                      saves):
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    app = App(session, folder)
    app.write_settings(base_settings(pictures, **changes))
    with open(app.settings, "rb") as data:
        before = data.read()
    app.start(locale=LOCALES[changes.get("lang", "en")])
    if changes.get("lang") == "ko":
        app.main_title = WINDOW_TITLE_KO
    window = app.main_window()
    if after_start:
        after_start(app)
    session.click_client(window, GENERATE)
    text = app.message_box(title)
    check(text == expected, f"text {text!r}")
    with open(app.settings, "rb") as data:
        written = data.read() != before
    check(written == saves,
          f"settings file {'written' if written else 'not written'}")
    check(sorted(os.listdir(pictures)) == ["one.png"],
          f"files written: {os.listdir(pictures)}")
    window = app.main_window()
    check(app.control(window, "GenerateButton")["enabled"] and
          app.control(window, "TitleField")["enabled"], "the form stays locked")
    if changes.get("bg_code") == "#12345G":
        check(app.control(window, "ThemeList")["text"] == "none",
              "an unknown code selects the theme 'none'")
    app.process.kill()  # closing would write the settings file
    app.process.wait()


def test_close_during_run(session, folder):
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    app = App(session, folder, engine="slow")
    app.write_settings(base_settings(pictures, page_title="Before close"))
    app.start()
    session.click_client(app.main_window(), GENERATE)
    note = os.path.join(pictures, "slow-engine.pid")
    wait_for("the engine stand-in to start in the source folder",
             lambda: os.path.exists(note) and open(note).read().strip())
    pid = int(open(note).read())
    check(session.hold(pid) and session.exit_code(pid) is None,
          "the engine stand-in is not running")
    windows = session.windows()
    check(len(windows) == 1 and windows[0]["text"].startswith(WINDOW_TITLE_EN),
          f"the engine's console is shown: {[w['text'] for w in windows]}")
    window = windows[0]
    for name in INPUTS + ["OpenHtmlButton"]:
        check(not app.control(window, name)["enabled"],
              f"{name} enabled during the run")
    stop = app.control(window, "GenerateButton")
    check(stop["enabled"] and stop["text"] == "Stop",
          f"Generate during the run: {stop}")
    # The run saved the settings already; remove them to see the close do it.
    os.remove(app.settings)
    app.close()
    code, = wait_for("the engine process to end",
                     lambda: (session.exit_code(pid),)
                     if session.exit_code(pid) is not None else None,
                     timeout=10)
    check(code == -1, f"the engine ended with {code}, not the -1 of its end")
    saved = read_settings(app.settings)
    check(saved["page_title"] == "Before close", f"saved {saved}")


def test_title_counts_while_the_engine_runs(session, folder):
    """The stand-in reports three folders, then 12,345 images, then works
    on: the title follows, the pointer over the form is the wait cursor."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    app = App(session, folder, engine="slow")
    app.write_settings(base_settings(pictures))
    app.start()
    window = app.main_window()
    # The pointer over a field before the run, for comparison.
    session.click_client(window, (305, 145))
    idle_look = session.pointer_look()
    session.click_client(window, GENERATE)
    app.find_window(WINDOW_TITLE_EN + " - scanning, 3 folders", timeout=20)
    open(os.path.join(pictures, "slow-engine.go"), "wb").close()
    window = app.find_window(WINDOW_TITLE_EN + " - 12,345 images", timeout=20)
    session.xdotool("mousemove", str(window["client"][0] + 305),
                    str(window["client"][1] + 145))
    # An hourglass or circle: its hot spot is in its middle, an arrow's or
    # a text cursor's is not. (Over Stop, where the click left it, the
    # pointer is an arrow until it moves on.)
    def waiting(look):
        return (look != idle_look and abs(look[2] - look[0] // 2) <= 2 and
                abs(look[3] - look[1] // 2) <= 2)
    last = []

    def probe():
        last[:] = [session.pointer_look()]
        return waiting(last[0])
    try:
        wait_for("the wait cursor over the form", probe, timeout=10)
    except Failure:
        raise Failure(f"pointer during the run {last[0][:4]}, "
                      f"before {idle_look[:4]}")
    session.screenshot(window, "gui-running-en.png")
    app.close(click_first=False)


def test_many_thousand_folders_are_drained_while_running(session, folder):
    """One output line per folder: far more than a pipe holds. An engine
    whose output is not read all the time would never end."""
    pictures = os.path.join(folder, "pictures")
    count = 4000
    make_tree(pictures, [f"f{i // 100:02d}/g{i:04d}/p.png"
                         for i in range(count)])
    app = App(session, folder)
    app.write_settings(base_settings(pictures))
    app.start()
    session.click_client(app.main_window(), GENERATE)

    def done():
        for w in session.windows():
            if w["text"] == "Run Failed":
                raise Failure("the run failed: " + "".join(
                    c["text"] for c in w["children"] if c["class"] == "Static"))
        return app.find_window(WINDOW_TITLE_EN, exact=False)["text"] == (
            WINDOW_TITLE_EN + f" - done, {count:,} images")
    wait_for("the run over many folders to end", done, timeout=240,
             interval=0.5)
    check(os.path.exists(os.path.join(pictures, "index.html")), "no page")
    app.close()


STOP_TEXTS = {"en": (WINDOW_TITLE_EN, "Stop", "stopped", "Generate"),
              "ko": (WINDOW_TITLE_KO, "중지", "중지됨", "생성")}


# How Stop and the next Generate are pressed: by the mouse, or by Enter on
# the button the first click left the keyboard on, as in any dialog.
@pytest.mark.parametrize("lang,press", [("en", "click"), ("ko", "Return")])
def test_stop_ends_the_run_and_the_next_starts_at_once(session, folder, lang,
                                                       press):
    """Generate turns into Stop; Stop ends the engine, the previous page
    stays, the form is free again and a new run starts straight away."""
    title, stop_text, stopped, generate_text = STOP_TEXTS[lang]
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    page = os.path.join(pictures, "index.html")
    with open(page, "wb") as out:
        out.write(b"<html>previous</html>")
    app = App(session, folder, engine="slow")
    app.write_settings(base_settings(pictures, lang=lang))
    app.main_title = title
    app.start(locale=LOCALES[lang])
    note = os.path.join(pictures, "slow-engine.pid")

    def started_engine():
        wait_for("the engine stand-in to start", lambda: os.path.exists(note)
                 and open(note).read().strip())
        pid = int(open(note).read())
        check(session.hold(pid), "the engine stand-in is not running")
        os.remove(note)
        return pid

    session.click_client(app.main_window(), GENERATE)
    clicked = time.monotonic()
    pid = started_engine()
    window = app.main_window()
    check(app.control(window, "GenerateButton")["text"] == stop_text,
          f"Generate during the run reads {app.control(window, 'GenerateButton')}")
    # A second click within a double click's time would not count as Stop.
    wait_for("a double click's time", lambda: time.monotonic() - clicked > 0.6)

    def press_generate(window):
        if press == "click":
            session.click_client(window, GENERATE)
        else:
            session.xdotool("key", "Return")
    press_generate(window)
    code, = wait_for("the engine to end", lambda: (session.exit_code(pid),)
                     if session.exit_code(pid) is not None else None,
                     timeout=10)
    check(code == -1, f"the engine ended with {code}")
    window = app.find_window(title + " - " + stopped, timeout=10)
    for name in INPUTS:
        check(app.control(window, name)["enabled"], f"{name} stays disabled")
    check(app.control(window, "GenerateButton")["text"] == generate_text,
          "Stop does not turn back into Generate")
    check(app.control(window, "OpenHtmlButton")["enabled"],
          "Open HTML disabled though the previous page is there")
    check(not any(w["text"] in ("Run Failed", "실행 실패")
                  for w in session.windows()), "a stopped run is reported")
    with open(page, "rb") as data:
        check(data.read() == b"<html>previous</html>", "the page was touched")
    press_generate(window)
    second = started_engine()
    check(session.exit_code(second) is None, "the second run is not running")
    app.close(click_first=False)
