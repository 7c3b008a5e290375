"""Where the window opens and stays, what it reads at start-up, and the ways
Windows users hand it a folder."""

import os
import subprocess

import pytest

from gui_support import (App, BOM, CONTROL_IDS, GENERATE, WINDOW_TITLE_EN,
                         WINDOW_TITLE_KO, check, make_tree, read_settings,
                         wait_for, windows_path)

WS_EX_TOPMOST = 0x8
SCREEN = (1280, 800)


@pytest.mark.parametrize("lang", ["en", "ko"])
def test_stays_above_a_program_opened_later(session, folder, lang):
    app = App(session, folder)
    app.write_settings({"lang": lang})
    if lang == "ko":
        app.main_title = WINDOW_TITLE_KO
    app.start()
    window = app.main_window()
    check(window["ex_style"] & WS_EX_TOPMOST, "no WS_EX_TOPMOST")
    notepad = subprocess.Popen([session.wine, "notepad"], env=session.env,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        def stacking():
            titles = [w["text"] for w in session.windows()]
            pad = [i for i, t in enumerate(titles) if "Notepad" in t]
            return (titles, pad) if pad else None
        titles, pad = wait_for("Notepad's window", stacking)
        # Windows are listed top first.
        mine = titles.index(app.main_window()["text"])
        check(mine < pad[0], f"Notepad covers the form: {titles}")
    finally:
        notepad.kill()
        notepad.wait()
    app.close()


def centred(window):
    x, y, width, height = window["rect"]
    return [x, y] == [(SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2]


# (saved window_x, window_y or None; where the window must open: "centre" or
# the saved corner).
POSITIONS = [
    (None, "centre"),
    (("-3000", "100"), "centre"),       # far off to the left
    (("1930", "100"), "centre"),        # the unplugged second monitor
    (("100", "-500"), "centre"),        # caption above the screen
    (("100", "795"), "centre"),         # caption below it
    (("1200", "100"), "saved"),         # partly off, caption still there
    (("-300", "40"), "saved"),
]


@pytest.mark.parametrize("saved, expected", POSITIONS,
                         ids=[str(p[0]) for p in POSITIONS])
def test_opens_where_it_can_be_reached(session, folder, saved, expected):
    app = App(session, folder)
    settings = {"lang": "en"}
    if saved:
        settings.update(window_x=saved[0], window_y=saved[1])
    app.write_settings(settings)
    app.start()
    window = app.main_window()
    if expected == "centre":
        check(centred(window), f"not centred: {window['rect']}")
    else:
        check(window["rect"][:2] == [int(saved[0]), int(saved[1])],
              f"saved position not used: {window['rect']}")
    app.close()


# Notepad's encodings: (name, the file's first bytes, Python's codec, whether
# it is written back with the UTF-8 byte-order mark). "UTF-8" is Notepad's
# default since Windows 10, without a mark; it stays so.
ENCODINGS = [
    ("utf-16-le", b"\xff\xfe", "utf-16-le", True),
    ("utf-16-be", b"\xfe\xff", "utf-16-be", True),
    ("utf-8 without mark", b"", "utf-8", False),
    ("utf-8 with mark", BOM, "utf-8", True),
]


@pytest.mark.parametrize("mark, codec, bom_after", [e[1:] for e in ENCODINGS],
                         ids=[e[0] for e in ENCODINGS])
def test_reads_settings_notepad_saved(session, folder, mark, codec, bom_after):
    """A file edited in Notepad: read, and written back in its own form,
    the settings kept."""
    pictures = os.path.join(folder, "사진")
    make_tree(pictures, ["one.png"])
    app = App(session, folder)
    text = "\r\n".join(["[Vistrane-GUI]",
                        f"source_dir = {windows_path(pictures)}",
                        "out_name = 여행", "page_title = 바다 여행",
                        "lang = en"])
    with open(app.settings, "wb") as out:
        out.write(mark + text.encode(codec))
    app.start()
    window = app.main_window()
    texts = {name: app.control(window, name)["text"]
             for name in ("OutputField", "TitleField", "SourceField")}
    check(texts["OutputField"] == "여행" and texts["TitleField"] == "바다 여행"
          and texts["SourceField"].endswith("사진"), f"form {texts}")
    app.close()
    saved = read_settings(app.settings, mark=bom_after)
    check(saved["out_name"] == "여행" and saved["page_title"] == "바다 여행",
          f"saved {saved}")


def test_dropped_folder_or_file_chooses_the_source(session, folder):
    """Explorer's drop, delivered as the WM_DROPFILES it ends in: Wine's
    X11 drag and drop cannot be driven from a test."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["beach/sea.png", "harbour/boat.png"])
    app = App(session, folder)
    app.write_settings({"lang": "en"})
    app.start()
    window = app.main_window()
    for dropped, shown in (("beach", "beach"), ("harbour/boat.png", "harbour")):
        path = windows_path(os.path.join(pictures, dropped))
        check(session.drop(window, path), "the drop was not delivered")
        expected = windows_path(os.path.join(pictures, shown))
        wait_for(f"the source folder {expected}", lambda: app.control(
            app.main_window(), "SourceField")["text"].endswith(
                "\\" + shown), timeout=10)
    app.close()
    check(read_settings(app.settings)["source_dir"] == expected,
          "the dropped folder is not the source folder")


@pytest.mark.parametrize("argument", ["pictures", "C:\\", "..\\pictures",
                                      "../pictures/one.png", "."])
def test_folder_on_the_command_line(session, folder, argument):
    """What Explorer's Send To and a drop on the program's icon do; a drive
    root keeps its backslash; a folder named relative to the working folder
    (a console, a shortcut) is kept as its full path."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    full = {"pictures": windows_path(pictures), "C:\\": "C:\\",
            ".": windows_path(os.path.join(folder, "app"))}
    chosen = full.get(argument, windows_path(pictures))
    if argument == "pictures":
        argument = chosen
    app = App(session, folder)
    app.write_settings({"lang": "en", "source_dir": windows_path(folder)})
    app.start(arguments=[argument])
    window = app.main_window()
    wait_for("the keyboard in the output field", lambda: app.main_window()[
        "focus"] == CONTROL_IDS["OutputField"], timeout=5)
    check(app.control(window, "SourceField")["text"].endswith(
        chosen[-8:]), f"source field {app.control(window, 'SourceField')}")
    app.close()
    check(read_settings(app.settings)["source_dir"] == chosen,
          "the folder of the command line was not chosen")


def test_several_items_on_the_command_line_as_in_a_drop(session, folder):
    """Send To or a drop on the program's icon with a file first and a
    folder after it: the folder is taken, as a drop on the window takes
    it, and the title says so."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["beach/sea.png", "harbour/boat.png"])
    app = App(session, folder)
    app.write_settings({"lang": "en", "source_dir": windows_path(folder)})
    harbour = windows_path(os.path.join(pictures, "harbour"))
    app.start(arguments=[windows_path(os.path.join(pictures, "beach",
                                                   "sea.png")), harbour])
    window = app.find_window(WINDOW_TITLE_EN + " - of 2 dropped items, "
                             "the folder harbour is used")
    check(app.control(window, "SourceField")["text"].endswith("\\harbour"),
          f"source {app.control(window, 'SourceField')['text']!r}")
    app.close()
    check(read_settings(app.settings)["source_dir"] == harbour,
          "the folder among the items was not chosen")


def test_several_dropped_or_one_during_a_run(session, folder):
    """Of several dropped items the first folder is taken and the title
    says so; a drop while the engine runs is refused with a word."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["beach/sea.png", "harbour/boat.png"])
    app = App(session, folder, engine="slow")
    app.write_settings({"lang": "en", "source_dir": windows_path(pictures)})
    app.start()
    window = app.main_window()
    beach = windows_path(os.path.join(pictures, "beach"))
    harbour = windows_path(os.path.join(pictures, "harbour"))
    check(session.drop(window, beach + "\\sea.png", harbour, beach),
          "the drop was not delivered")
    window = app.find_window(WINDOW_TITLE_EN + " - of 3 dropped items, "
                             "the folder harbour is used")
    check(app.control(window, "SourceField")["text"].endswith("\\harbour"),
          f"source {app.control(window, 'SourceField')['text']!r}")
    session.click_client(window, GENERATE)
    wait_for("the run", lambda: app.control(app.main_window(),
                                            "GenerateButton")["text"] == "Stop")
    check(session.drop(app.main_window(), beach), "the drop was not delivered")
    text = app.message_box("Notice")
    check(text.startswith("A run is in progress; the dropped folder was not "
                          "taken."), f"notice {text!r}")
    check(app.control(app.main_window(), "SourceField")["text"].endswith(
        "\\harbour"), "the drop during the run changed the folder")
    app.close(click_first=False)


WS_EX_APPWINDOW = 0x40000


def test_minimised_it_can_come_back_and_keeps_its_place(session, folder):
    """A tool window has no taskbar button: minimised, it gets one until it
    is restored, and closing it minimised saves where it was, not the
    far-off place Windows parks it."""
    app = App(session, folder)
    app.write_settings({"lang": "en", "window_x": "120", "window_y": "90"})
    app.start()
    window = app.main_window()
    check(window["rect"][:2] == [120, 90], f"opened at {window['rect']}")
    check(not window["ex_style"] & WS_EX_APPWINDOW, "a taskbar button at start")
    check(session.syscommand(window, "minimise"), "minimise not delivered")
    window = wait_for("the window minimised with a taskbar button", lambda: (
        lambda w: w if w["iconic"] and w["ex_style"] & WS_EX_APPWINDOW
        else None)(app.main_window()), timeout=10)
    check(session.syscommand(window, "restore"), "restore not delivered")
    window = wait_for("the window back as a tool window", lambda: (
        lambda w: w if not w["iconic"] and not w["ex_style"] & WS_EX_APPWINDOW
        else None)(app.main_window()), timeout=10)
    check(window["rect"][:2] == [120, 90], f"restored at {window['rect']}")
    check(window["ex_style"] & 0x8, "not topmost after the restore")
    check(session.syscommand(window, "minimise"), "minimise not delivered")
    wait_for("the window minimised", lambda: app.main_window()["iconic"],
             timeout=10)
    # Closed as the taskbar button's menu closes it.
    check(session.syscommand(app.main_window(), "close"), "close not delivered")
    app.wait_exit()
    saved = read_settings(app.settings)
    check((saved["window_x"], saved["window_y"]) == ("120", "90"),
          f"saved position {saved['window_x']}, {saved['window_y']}")
