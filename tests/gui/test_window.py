"""Where the window opens and stays, what it reads at start-up, and the ways
Windows users hand it a folder."""

import os
import subprocess

import pytest

from gui_support import (App, BOM, CONTROL_IDS, WINDOW_TITLE_EN,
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


@pytest.mark.parametrize("encoding", ["utf-16-le", "utf-16-be"])
def test_reads_settings_saved_as_utf16(session, folder, encoding):
    """Notepad's "Unicode" files: read, and written back as UTF-8 with its
    byte-order mark, the settings kept."""
    pictures = os.path.join(folder, "사진")
    make_tree(pictures, ["one.png"])
    app = App(session, folder)
    text = "\r\n".join(["[Vistrane-GUI]",
                        f"source_dir = {windows_path(pictures)}",
                        "out_name = 여행", "page_title = 바다 여행",
                        "lang = en"])
    mark = b"\xff\xfe" if encoding == "utf-16-le" else b"\xfe\xff"
    with open(app.settings, "wb") as out:
        out.write(mark + text.encode(encoding))
    app.start()
    window = app.main_window()
    texts = {name: app.control(window, name)["text"]
             for name in ("OutputField", "TitleField", "SourceField")}
    check(texts["OutputField"] == "여행" and texts["TitleField"] == "바다 여행"
          and texts["SourceField"].endswith("사진"), f"form {texts}")
    app.close()
    with open(app.settings, "rb") as data:
        check(data.read().startswith(BOM), "not written back as UTF-8")
    saved = read_settings(app.settings)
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


@pytest.mark.parametrize("argument", ["pictures", "C:\\"])
def test_folder_on_the_command_line(session, folder, argument):
    """What Explorer's Send To and a drop on the program's icon do; a drive
    root keeps its backslash."""
    pictures = os.path.join(folder, "pictures")
    make_tree(pictures, ["one.png"])
    chosen = windows_path(pictures) if argument == "pictures" else argument
    app = App(session, folder)
    app.write_settings({"lang": "en", "source_dir": windows_path(folder)})
    app.start(arguments=[chosen])
    window = app.main_window()
    wait_for("the keyboard in the output field", lambda: app.main_window()[
        "focus"] == CONTROL_IDS["OutputField"], timeout=5)
    check(app.control(window, "SourceField")["text"].endswith(
        chosen[-8:]), f"source field {app.control(window, 'SourceField')}")
    app.close()
    check(read_settings(app.settings)["source_dir"] == chosen,
          "the folder of the command line was not chosen")
