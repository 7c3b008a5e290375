#!/usr/bin/env python3
"""The real vistrane-gui.exe under Wine on a private X server, driven like a
user: xdotool moves the pointer and presses keys, a small inspector program
running in the same Wine session reads window texts and enabled states.

Every case copies the programs into a fresh folder, so the settings file and
the engine lookup start clean. Waits poll with a deadline; nothing sleeps a
fixed time to hope something has happened.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

WINDOW_TITLE_EN = "Vistrane - HTML Gallery Generator"
WINDOW_TITLE_KO = "Vistrane - HTML 갤러리 생성기"
BOM = b"\xef\xbb\xbf"
SETTINGS_KEYS = [
    "source_dir", "out_name", "extensions", "thumb_size", "thumb_preset",
    "img_count", "img_count_preset", "page_title", "theme", "bg_code",
    "lang", "window_x", "window_y",
]
# Client coordinates (logical pixels, the suite runs at 96 dpi) of the
# controls the cases press: the middle of each.
GENERATE = (449, 244)
OPEN_HTML = (366, 244)
HELP = (283, 244)
# Clicked to make sure the window has the keyboard before Alt+F4.
TITLE_FIELD = (305, 145)

# Front-end control ids are 100 + the control's place in the form.
CONTROL_IDS = {
    "SourceField": 102, "PickSourceButton": 103, "OutputField": 105,
    "ExtensionsField": 108, "ThumbField": 110, "ThumbPresetList": 112,
    "CountField": 114, "CountPresetList": 116, "TitleLabel": 117,
    "TitleField": 118, "ThemeList": 121, "BgField": 123,
    "LanguageLabel": 124, "LanguageList": 125, "HelpButton": 127,
    "OpenHtmlButton": 128, "GenerateButton": 129, "SourceLabel": 101,
}
INPUTS = ["PickSourceButton", "OutputField", "ExtensionsField", "ThumbField",
          "ThumbPresetList", "CountField", "CountPresetList", "TitleField",
          "BgField", "ThemeList", "LanguageList", "HelpButton"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=30.0, interval=0.1):
    """Calls probe until it returns something true; its value or Failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def png_bytes(width, height, rgb):
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def windows_path(unix_path):
    """Wine's Z: drive maps the Unix root."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def settings_text(values):
    lines = ["[Vistrane-GUI]"] + [f"{k} = {v}" for k, v in values.items()]
    return BOM + "\r\n".join(lines).encode("utf-8")


class Session:
    """One X server and one Wine prefix for the whole suite."""

    def __init__(self, args):
        self.args = args
        self.wine = args.wine or shutil.which("wine") or "wine"
        self.prefix = os.path.abspath(args.prefix)
        self.xvfb = None
        self.display = None
        self.env = None
        self.inspector = None
        self.apps = []

    def start(self):
        for tool in ("Xvfb", "xdotool", "import"):
            check(shutil.which(tool), f"{tool} is not installed "
                  "(Debian: xvfb, xdotool, imagemagick)")
        self.start_x()
        self.env = dict(os.environ, DISPLAY=self.display,
                        WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        # No Mono or Gecko installer dialogs on first start.
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        LC_ALL="en_US.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.prepare_prefix()

    def start_x(self):
        for number in range(91, 200):
            if (os.path.exists(f"/tmp/.X{number}-lock") or
                    os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            self.xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", "1280x800x24",
                 "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for("the X server", lambda: self.xvfb.poll() is not None
                         or os.path.exists(f"/tmp/.X11-unix/X{number}"),
                         timeout=10)
            except Failure:
                self.xvfb.kill()
                raise
            if self.xvfb.poll() is None:
                self.display = f":{number}"
                return
        raise Failure("no free X display number")

    def prepare_prefix(self):
        marker = os.path.join(self.prefix, "vistrane-gui-tests.ready")
        if not os.path.exists(marker):
            started = time.monotonic()
            os.makedirs(self.prefix, exist_ok=True)
            self.run_wine(["wineboot", "-i"])
            self.install_font_settings()
            subprocess.run(["wineserver", "-w"], env=self.env, check=False)
            with open(marker, "w") as note:
                note.write("initialised\n")
            print(f"# Wine prefix initialised in "
                  f"{time.monotonic() - started:.1f} s", flush=True)

    def install_font_settings(self):
        """What a Korean Windows has and a fresh Wine prefix lacks: the form's
        face name resolves to an installed Korean font (fonts-nanum), and the
        captions and message boxes use a font with Hangul in it."""
        def logfont(weight, face):
            data = struct.pack("<iiiii", -12, 0, 0, 0, weight)
            data += bytes([0, 0, 0, 0x81, 0, 0, 0, 0x22])
            name = face.encode("utf-16-le")
            data += name + b"\0" * (64 - len(name))
            return ",".join(f"{b:02x}" for b in data)
        lines = [
            "Windows Registry Editor Version 5.00", "",
            r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]",
            '"맑은 고딕"="NanumGothic"', '"Malgun Gothic"="NanumGothic"', "",
            r"[HKEY_CURRENT_USER\Control Panel\Desktop\WindowMetrics]",
        ]
        for name, weight in (("CaptionFont", 700), ("SmCaptionFont", 400),
                             ("MessageFont", 400), ("MenuFont", 400),
                             ("StatusFont", 400)):
            lines.append(f'"{name}"=hex:{logfont(weight, "맑은 고딕")}')
        reg = os.path.join(self.prefix, "vistrane-fonts.reg")
        with open(reg, "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode("utf-16"))
        self.run_wine([self.wine, "regedit", "/S", windows_path(reg)])

    def run_wine(self, command):
        subprocess.run(command, env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)

    def start_inspector(self):
        self.inspector = subprocess.Popen(
            [self.wine, self.args.inspector], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)

    def ask(self, command):
        self.inspector.stdin.write(command.encode() + b"\n")
        self.inspector.stdin.flush()
        line = self.inspector.stdout.readline()
        check(line, "the window inspector stopped answering")
        return line.decode("utf-8")

    def windows(self):
        return json.loads(self.ask("windows"))

    def hold(self, pid):
        """Keeps a handle to the process so its exit code stays readable."""
        return self.ask(f"hold {pid}").strip() == "1"

    def exit_code(self, pid):
        """None while it runs (or when not held), else the signed code."""
        answer = self.ask(f"exitcode {pid}").strip()
        return None if answer in ("none", "259") else int(answer)

    def stop(self):
        if self.inspector is not None:
            try:
                self.inspector.stdin.write(b"quit\n")
                self.inspector.stdin.flush()
                self.inspector.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.inspector.kill()
        if self.env is not None:
            # The prefix is private to this suite, so is its wineserver.
            subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()

    # --- input ---

    def xdotool(self, *words):
        subprocess.run(["xdotool", *words], env=self.env, check=True)

    def click_screen(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def click_client(self, window, point):
        left, top = window["client"][0], window["client"][1]
        self.click_screen(left + point[0], top + point[1])

    def click_control(self, control):
        x, y, w, h = control["rect"]
        self.click_screen(x + w // 2, y + h // 2)

    def screenshot(self, window, name):
        os.makedirs(self.args.artefacts, exist_ok=True)
        x, y, w, h = window["rect"]
        target = os.path.join(self.args.artefacts, name)
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{w}x{h}+{x}+{y}", "+repage", target],
                       env=self.env, check=True)
        return target


class App:
    """One start of vistrane-gui.exe in a folder of its own."""

    def __init__(self, session, folder, engine="real"):
        self.session = session
        self.folder = folder
        self.app_dir = os.path.join(folder, "app")
        os.makedirs(self.app_dir)
        shutil.copy(session.args.gui, os.path.join(self.app_dir,
                                                   "vistrane-gui.exe"))
        engine_file = {"real": session.args.engine,
                       "slow": session.args.slow_engine}.get(engine)
        if engine_file:
            shutil.copy(engine_file, os.path.join(self.app_dir,
                                                  "vistrane.exe"))
        self.settings = os.path.join(self.app_dir, "vistrane-gui.ini")
        self.process = None

    def write_settings(self, values):
        with open(self.settings, "wb") as out:
            out.write(settings_text(values))

    def start(self, locale="en_US.UTF-8"):
        env = dict(self.session.env, LC_ALL=locale)
        # Started from its own folder, so the working-folder candidates of
        # the engine lookup are this folder too.
        self.process = subprocess.Popen(
            [self.session.wine, "vistrane-gui.exe"], cwd=self.app_dir,
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.apps.append(self)

    def find_window(self, title, timeout=30.0):
        def probe():
            for window in self.session.windows():
                if window["text"] == title:
                    return window
            check(self.process.poll() is None or title != self.main_title,
                  f"vistrane-gui ended (code {self.process.returncode}) "
                  f"before showing '{title}'")
            return None
        return wait_for(f"a window titled '{title}'", probe, timeout)

    main_title = WINDOW_TITLE_EN

    def main_window(self, title=None):
        return self.find_window(title or self.main_title)

    def control(self, window, name):
        for child in window["children"]:
            if child["id"] == CONTROL_IDS[name]:
                return child
        raise Failure(f"{name} not found in the main window")

    def message_box(self, title, timeout=30.0):
        """Waits for the box, returns its text and presses its OK button."""
        box = self.find_window(title, timeout)
        check(box["class"] == "#32770", f"'{title}' is a {box['class']}")
        text = "".join(c["text"] for c in box["children"]
                       if c["class"] == "Static")
        buttons = [c for c in box["children"] if c["class"] == "Button"]
        # One button; its caption is the system's ("OK", "확인"...).
        check(len(buttons) == 1,
              f"'{title}' buttons: {[b['text'] for b in buttons]}")
        self.session.click_control(buttons[0])
        wait_for(f"'{title}' to close", lambda: not any(
            w["text"] == title for w in self.session.windows()), timeout=10)
        return text

    def close(self, click_first=True):
        """The user's close request: Alt+F4 on the focused main window."""
        window = self.main_window()
        if click_first:
            self.session.click_client(window, TITLE_FIELD)
        self.session.xdotool("key", "alt+F4")
        self.wait_exit()

    def wait_exit(self, timeout=30.0):
        wait_for("vistrane-gui to end", lambda: self.process.poll() is not None,
                 timeout)
        check(self.process.returncode == 0,
              f"vistrane-gui exit code {self.process.returncode}")

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def read_settings(path):
    with open(path, "rb") as data:
        raw = data.read()
    check(raw.startswith(BOM), "settings file without byte-order mark")
    lines = raw[len(BOM):].decode("utf-8").split("\r\n")
    check(lines[0] == "[Vistrane-GUI]", f"first line {lines[0]!r}")
    check(lines[-1].startswith("; Last Write: ") and len(lines[-1]) == 30,
          f"last line {lines[-1]!r} (expected a date without line end)")
    keys = [line.split(" = ", 1)[0] for line in lines[1:-1]]
    check(keys == SETTINGS_KEYS, f"settings keys {keys}")
    return dict(line.split(" = ", 1) for line in lines[1:-1])


def make_tree(root, names):
    for name in names:
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png_bytes(16, 12, (200, 60, 40)))


def base_settings(source, **changes):
    values = {"source_dir": windows_path(source), "out_name": "index",
              "extensions": "png, jpg, jpeg", "thumb_size": "100",
              "thumb_preset": "100", "img_count": "10",
              "img_count_preset": "10", "page_title": "Image Gallery",
              "theme": "light", "bg_code": "#E6E6FA", "lang": "en"}
    values.update(changes)
    return values


# --- cases ---

def case_generate_success(session, folder):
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
    app.close()


def case_no_engine(session, folder):
    app = App(session, folder, engine=None)
    app.start()
    text = app.message_box("Notice")
    expected = ("vistrane.exe was not found.\r\n\r\nPath: " +
                windows_path(app.app_dir) + "\\")
    check(text == expected, f"notice text {text!r}, expected {expected!r}")
    app.wait_exit()
    check(not os.path.exists(app.settings), "settings written without a window")


def case_folder_without_images(session, folder):
    empty = os.path.join(folder, "empty")
    os.makedirs(os.path.join(empty, "sub"))
    with open(os.path.join(empty, "notes.txt"), "w") as note:
        note.write("no pictures here\n")
    app = App(session, folder)
    app.write_settings(base_settings(empty))
    app.start()
    session.click_client(app.main_window(), GENERATE)
    text = app.message_box("Run Failed", timeout=60)
    check(text == "Failed to run vistrane.exe. (ExitCode=2)", f"text {text!r}")
    window = app.main_window()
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
    ("engine removed after start", {}, remove_engine,
     "Run Error", "vistrane.exe was not found.", False),
    ("engine file that is no program", {}, damage_engine,
     "Run Error", "Failed to run vistrane.exe.", True),
]


def case_refused_runs(session, folder):
    for name, changes, after_start, title, expected, saves in REFUSED_RUNS:
        case_folder = os.path.join(folder, name.replace(" ", "-"))
        pictures = os.path.join(case_folder, "pictures")
        make_tree(pictures, ["one.png"])
        app = App(session, case_folder)
        app.write_settings(base_settings(pictures, **changes))
        with open(app.settings, "rb") as data:
            before = data.read()
        app.start()
        window = app.main_window()
        if after_start:
            after_start(app)
        session.click_client(window, GENERATE)
        text = app.message_box(title)
        check(text == expected, f"{name}: text {text!r}")
        with open(app.settings, "rb") as data:
            written = data.read() != before
        check(written == saves, f"{name}: settings file "
              f"{'written' if written else 'not written'}")
        check(sorted(os.listdir(pictures)) == ["one.png"],
              f"{name}: files written: {os.listdir(pictures)}")
        window = app.main_window()
        check(app.control(window, "GenerateButton")["enabled"] and
              app.control(window, "TitleField")["enabled"],
              f"{name}: the form stays locked")
        if name == "invalid background code":
            check(app.control(window, "ThemeList")["text"] == "none",
                  "an unknown code selects the theme 'none'")
        app.process.kill()  # closing would write the settings file
        app.process.wait()


def case_close_during_run(session, folder):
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
    check([w["text"] for w in windows] == [WINDOW_TITLE_EN],
          f"the engine's console is shown: {[w['text'] for w in windows]}")
    window = windows[0]
    for name in INPUTS + ["GenerateButton", "OpenHtmlButton"]:
        check(not app.control(window, name)["enabled"],
              f"{name} enabled during the run")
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


def case_help_window(session, folder):
    app = App(session, folder)
    app.start()
    main = app.main_window()
    session.click_client(main, HELP)
    help_window = app.find_window("Help")
    check(help_window["client"][2:] == [460, 270],
          f"help client size {help_window['client'][2:]}")
    left, top = help_window["client"][0], help_window["client"][1]
    boxes = [c for c in help_window["children"] if c["class"] == "Edit"]
    check(len(boxes) == 1 and boxes[0]["text"].startswith(
        "Vistrane GUI v0.145\r\n\r\n- This app is a frontend wrapper"),
          f"help text {[b['text'] for b in boxes]}")
    check(boxes[0]["rect"] == [left + 12, top + 12, 436, 208],
          f"help text box at {boxes[0]['rect']}")
    ok = [c for c in help_window["children"] if c["class"] == "Button"]
    check(len(ok) == 1 and ok[0]["text"] == "OK" and
          ok[0]["rect"] == [left + 368, top + 232, 80, 24],
          f"help OK button {ok}")
    check(not app.main_window()["enabled"],
          "the main window takes input while the help is open")
    session.screenshot(help_window, "gui-help-en.png")
    session.click_control(ok[0])
    wait_for("the help to close", lambda: not any(
        w["text"] == "Help" for w in session.windows()), timeout=10)
    check(app.main_window()["enabled"], "the main window stays disabled")
    app.close()


def case_korean(session, folder):
    photos = os.path.join(session.prefix, "drive_c", "Photos", "Holiday 2024")
    os.makedirs(photos, exist_ok=True)
    app = App(session, folder)
    app.main_title = WINDOW_TITLE_KO
    app.write_settings({"source_dir": "C:\\Photos\\Holiday 2024",
                        "lang": "auto"})
    app.start(locale="ko_KR.UTF-8")
    window = app.main_window()
    texts = {name: app.control(window, name)["text"]
             for name in ("SourceLabel", "TitleLabel", "LanguageLabel",
                          "TitleField", "GenerateButton", "SourceField")}
    check(texts == {"SourceLabel": "소스 디렉토리", "TitleLabel": "페이지 제목",
                    "LanguageLabel": "언어 (Lang.)",
                    "TitleField": "이미지 갤러리", "GenerateButton": "생성",
                    "SourceField": "C:\\Photos\\Holiday 2024"},
          f"Korean form {texts}")
    session.screenshot(window, "gui-form-ko.png")
    session.click_client(window, HELP)
    text = app.message_box("도움말")
    check(text.startswith("Vistrane GUI v0.145\r\n\r\n- 이 프로그램은"),
          f"Korean help {text!r}")
    app.close()
    check(read_settings(app.settings)["lang"] == "auto", "lang not kept")


def case_english_screenshot(session, folder):
    """The form as the README shows it, on a plain folder name."""
    photos = os.path.join(session.prefix, "drive_c", "Photos", "Holiday 2024")
    os.makedirs(photos, exist_ok=True)
    app = App(session, folder)
    app.write_settings({"source_dir": "C:\\Photos\\Holiday 2024",
                        "lang": "en", "page_title": "Holiday 2024",
                        "window_x": "40", "window_y": "30"})
    app.start()
    window = app.main_window()
    check(window["rect"][:2] == [40, 30],
          f"the saved position is not used: {window['rect']}")
    check(window["ex_style"] & 0x80, "no tool-window style (WS_EX_TOOLWINDOW)")
    check(window["client"][2:] == [500, 278],
          f"client size {window['client'][2:]}")
    session.screenshot(window, "gui-form-en-docs.png")
    app.close()


def case_keyboard_and_couplings(session, folder):
    """Tab order, change events of fields and lists, and the rules that tie
    controls together, all through real key presses."""
    app = App(session, folder)
    app.write_settings({"lang": "en"})
    app.start()
    window = app.main_window()
    x, y, width, height = window["rect"]
    check(abs(x - (1280 - width) // 2) <= 2 and abs(y - (800 - height) // 2) <= 2,
          f"without a saved position the window is not centred: {window['rect']}")
    # The source folder is shown, not typed.
    source = app.control(window, "SourceField")["text"]
    session.click_control(app.control(window, "SourceField"))
    session.xdotool("type", "--delay", "30", "typed")
    session.click_control(app.control(window, "OutputField"))
    check(app.control(app.main_window(), "SourceField")["text"] == source,
          "the read-only source field took typing")

    def form_has(expected, title=WINDOW_TITLE_EN):
        def probe():
            main = app.find_window(title)
            texts = {name: app.control(main, name)["text"] for name in expected}
            return texts == expected
        wait_for(f"the form to show {expected}", probe, timeout=10)

    # Tab selects the next field's text, so typing replaces it.
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "gif")
    form_has({"ExtensionsField": "gif"})
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "250")
    form_has({"ThumbField": "250", "ThumbPresetList": "100"})
    session.xdotool("key", "Tab", "Down")  # preset list: 100 -> 200
    form_has({"ThumbField": "200", "ThumbPresetList": "200"})
    session.xdotool("key", "Tab", "Tab", "Tab", "Tab", "Down")  # theme: dark
    form_has({"ThemeList": "dark", "BgField": "#1E1E1E"})
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "#123456")
    form_has({"BgField": "#123456", "ThemeList": "none"})
    session.xdotool("key", "Tab", "Down", "Down")  # language: auto -> ko -> en
    form_has({"LanguageList": "en", "TitleField": "Image Gallery"})
    session.xdotool("key", "Up")  # ko
    form_has({"LanguageList": "ko", "TitleField": "이미지 갤러리",
              "GenerateButton": "생성"}, title=WINDOW_TITLE_KO)
    app.main_title = WINDOW_TITLE_KO
    check(app.main_window()["focus"] == CONTROL_IDS["LanguageList"],
          "the language list lost the keyboard")
    app.close(click_first=False)  # Alt+F4 straight from the list
    saved = read_settings(app.settings)
    check((saved["extensions"], saved["thumb_size"], saved["thumb_preset"],
           saved["theme"], saved["bg_code"], saved["lang"]) ==
          ("gif", "200", "200", "none", "#123456", "ko"), f"saved {saved}")


def set_screen_density(session, dpi):
    session.run_wine([session.wine, "reg", "add", r"HKCU\Control Panel\Desktop",
                      "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                      "/f"])


def case_high_density(session, folder):
    """At 150 % every logical coordinate is scaled: the form keeps its
    layout, only bigger."""
    set_screen_density(session, 144)
    try:
        app = App(session, folder)
        app.start()
        window = app.main_window()
        check(window["client"][2:] == [750, 417],
              f"client size at 144 dpi {window['client'][2:]}")
        left, top = window["client"][0], window["client"][1]
        for name, logical in (("SourceField", (122, 18, 280, 23)),
                              ("TitleField", (122, 134, 366, 23)),
                              ("GenerateButton", (410, 231, 78, 26))):
            expected = [left + round(logical[0] * 1.5),
                        top + round(logical[1] * 1.5),
                        round(logical[2] * 1.5), round(logical[3] * 1.5)]
            actual = app.control(window, name)["rect"]
            check(all(abs(a - e) <= 1 for a, e in zip(actual, expected)),
                  f"{name} at {actual}, expected about {expected}")
        session.screenshot(window, "gui-form-en-144dpi.png")
        app.close()
    finally:
        set_screen_density(session, 96)


CASES = [
    ("generate writes the page and the settings", case_generate_success),
    ("no engine beside the program", case_no_engine),
    ("source folder without images", case_folder_without_images),
    ("runs refused before the engine starts", case_refused_runs),
    ("closing the window during a run", case_close_during_run),
    ("help window", case_help_window),
    ("keyboard, change events and coupled controls",
     case_keyboard_and_couplings),
    ("Korean interface", case_korean),
    ("English form for the documentation", case_english_screenshot),
    ("form scaled for a 144 dpi screen", case_high_density),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--inspector", required=True)
    parser.add_argument("--slow-engine", required=True)
    parser.add_argument("--wine", default="")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("-k", "--only", default="",
                        help="run only cases whose name contains this")
    args = parser.parse_args()

    session = Session(args)
    failures = []
    started = time.monotonic()
    try:
        session.start()
        session.start_inspector()
        runs = os.path.join(os.path.dirname(session.prefix), "runs")
        os.makedirs(runs, exist_ok=True)
        for name, case in CASES:
            if args.only and args.only not in name:
                continue
            folder = tempfile.mkdtemp(prefix="case-", dir=runs)
            case_started = time.monotonic()
            try:
                case(session, folder)
                print(f"ok   {name} ({time.monotonic() - case_started:.1f} s)",
                      flush=True)
                shutil.rmtree(folder, ignore_errors=True)
            except Exception as error:  # report every case, then fail
                failures.append(name)
                print(f"FAIL {name}: {error}", flush=True)
                if not isinstance(error, Failure):
                    traceback.print_exc()
                print(f"     files kept in {folder}", flush=True)
            finally:
                # A failed case must not leave its program for the next one.
                kill_leftovers(session)
    except Failure as error:
        failures.append(f"setup: {error}")
        print(f"FAIL setup: {error}", flush=True)
    finally:
        session.stop()
    print(f"# gui suite took {time.monotonic() - started:.1f} s", flush=True)
    if failures:
        print("failed: " + "; ".join(failures))
        return 1
    return 0


def kill_leftovers(session):
    """Ends what a failed case left running: the programs it started, then,
    if windows remain, this private prefix's Wine session."""
    for app in session.apps:
        app.kill()
    session.apps.clear()
    if not session.windows():
        return
    subprocess.run(["wineserver", "-k"], env=session.env, check=False)
    session.inspector.kill()
    session.inspector.wait()
    session.start_inspector()


if __name__ == "__main__":
    sys.exit(main())
