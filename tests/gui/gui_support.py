"""The pieces the gui cases share: the real vistrane-gui.exe under Wine on a
private X server, driven like a user. xdotool moves the pointer and presses
keys, a small inspector program running in the same Wine session reads window
texts, enabled states and stacking.

Every case copies the programs into a fresh folder, so the settings file and
the engine lookup start clean. Waits poll with a deadline; nothing sleeps a
fixed time to hope something has happened.
"""

import ctypes
import json
import os
import re
import shutil
import struct
import subprocess
import time
import zlib

import wine_session

WINDOW_TITLE_EN = "Vistrane - HTML Gallery Generator"
WINDOW_TITLE_KO = "Vistrane - HTML 갤러리 생성기"
BOM = b"\xef\xbb\xbf"
SETTINGS_KEYS = [
    "source_dir", "out_name", "extensions", "thumb_size", "thumb_preset",
    "img_count", "img_count_preset", "page_title", "theme", "bg_code",
    "lang", "thumbnails", "window_x", "window_y", "window_dpi",
]
# Client coordinates (logical pixels, the suite runs at 96 dpi) of the
# controls the cases press: the middle of each.
GENERATE = (449, 244)
OPEN_HTML = (366, 244)
HELP = (283, 244)
# Clicked to make sure the window has the keyboard before Alt+F4.
TITLE_FIELD = (305, 145)

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))


def _source(path):
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as f:
        return f.read()


def _form_table():
    """The controls as the front end declares them, so a control added
    anywhere changes no list here: the window id of each (the first id plus
    its place in the `Control` enum) and the inputs a run locks (the rows
    the table makes with Input, Field or List, and buttons made locked)."""
    first = int(re.search(r"kFirstControlId\s*=\s*(\d+)",
                          _source("frontend/win32/win32_window_system.cpp"))[1])
    enum = re.search(r"enum class Control \{([^}]*)\}",
                     _source("frontend/core/window_system.h"))[1]
    names = [name.strip() for name in re.sub(r"//[^\n]*", "", enum).split(",")
             if name.strip()]
    rows = re.search(r"const ControlRow kRows\[\] = \{(.*?)\n\};",
                     _source("frontend/core/form_controls.cpp"), re.S)[1]
    locked = []
    for made in re.finditer(r"\b(Input|Field|List|Button|Label|Row)"
                            r"\(\s*C::(\w+)([^;]*?)\)", rows):
        kind, name, rest = made.groups()
        if kind in ("Input", "Field", "List") or (
                kind == "Button" and rest.rstrip().endswith("true")):
            locked.append(name)
    return {name: first + place for place, name in enumerate(names)}, locked


# Window ids of the controls, and the inputs locked during a run.
CONTROL_IDS, INPUTS = _form_table()


VERSION = os.environ.get("VISTRANE_VERSION", "")
if not VERSION:
    raise RuntimeError("VISTRANE_VERSION is not set: run the suite through "
                       "ctest, which takes it from the build")


class Failure(AssertionError):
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


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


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
        self.own_session = False

    def start(self):
        for tool in ("Xvfb", "xdotool", "import"):
            check(shutil.which(tool), f"{tool} is not installed "
                  "(Debian: xvfb, xdotool, imagemagick)")
        self.start_x()
        self.env = wine_session.environment(self.prefix)
        self.env.update(DISPLAY=self.display, LC_ALL="en_US.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.prepare_prefix()

    def start_x(self):
        # The X server picks a free display itself and says which: suites
        # that run side by side never race for a number.
        reader, writer = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0",
                 "1280x800x24", "-nolisten", "tcp"], pass_fds=(writer,),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(writer)
            writer = None
            with os.fdopen(reader, "rb") as answer:
                reader = None
                number = answer.readline().strip()
        finally:
            for fd in (reader, writer):
                if fd is not None:
                    os.close(fd)
        if not number.isdigit():
            self.xvfb.kill()
            self.xvfb.wait()
            raise Failure("the X server did not start")
        self.display = ":" + number.decode()

    def prepare_prefix(self):
        # The session's desktop takes the display of the program that
        # starts the session, so it is started again here, on this suite's
        # X server; the ctest fixture made the prefix and ends what is left.
        check(wine_session.start(self.env, self.wine),
              f"cannot start a Wine session in {self.prefix}")
        self.own_session = True
        # Set at every start, so they hold whoever made the prefix; a run
        # stopped in the middle of the high-density case would otherwise
        # leave it at 144 dpi for every later run.
        self.install_font_settings()
        self.run_wine([self.wine, "reg", "add", r"HKCU\Control Panel\Desktop",
                       "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f"])

    def install_font_settings(self, form_font="NanumGothic"):
        """What a Korean Windows has and a fresh Wine prefix lacks: the form's
        face name resolves to an installed Korean font (fonts-nanum), and the
        captions and message boxes use a font with Hangul in it. A Korean
        font draws "\\" as "₩"; a picture of the English form is made with
        form_font set to a Latin one (Wine's own Tahoma)."""
        # The captions' and message boxes' character set: Hangul, or ANSI
        # for the Latin font.
        charset = 0x81 if form_font == "NanumGothic" else 0

        def logfont(weight, face):
            data = struct.pack("<iiiii", -12, 0, 0, 0, weight)
            data += bytes([0, 0, 0, charset, 0, 0, 0, 0x22])
            name = face.encode("utf-16-le")
            data += name + b"\0" * (64 - len(name))
            return ",".join(f"{b:02x}" for b in data)
        lines = [
            "Windows Registry Editor Version 5.00", "",
            r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]",
            f'"맑은 고딕"="{form_font}"', f'"Malgun Gothic"="{form_font}"', "",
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

    def drop(self, window, path, *more):
        """Hands the window a dropped file or folder (Windows path), or
        several, as Explorer's drop would."""
        paths = "|".join((path,) + more)
        return self.ask(f"drop {window['hwnd']} {paths}").strip() == "1"

    def syscommand(self, window, what):
        """"minimise", "restore" or "close", as the window's menu or its
        taskbar button asks for it."""
        return self.ask(f"syscommand {window['hwnd']} {what}").strip() == "1"

    def pointer_look(self):
        """The X server's current pointer image as (width, height, hot spot
        x, y, pixels). Windows cursor handles cannot be compared across
        processes under Wine, what the X server shows can."""
        x11 = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        check(display, f"cannot open X display {self.display}")
        try:
            image = xfixes.XFixesGetCursorImage(display)
            check(image, "no pointer image")
            c = image.contents
            pixels = bytes(ctypes.cast(
                c.pixels, ctypes.POINTER(ctypes.c_ulong * (c.width * c.height))
            ).contents)
            look = (c.width, c.height, c.xhot, c.yhot, pixels)
            x11.XFree(image)
            return look
        finally:
            x11.XCloseDisplay(display)

    def stop(self):
        if self.inspector is not None:
            try:
                self.inspector.stdin.write(b"quit\n")
                self.inspector.stdin.flush()
                self.inspector.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.inspector.kill()
        if self.own_session:
            # Before its X server goes away.
            wine_session.stop(self.env)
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

    def ink_right_margin(self, control):
        """Pixels between the right end of what a control draws (a check
        box's label) and the control's right edge, read from the screen: a
        label cut off at the edge leaves none."""
        x, y, w, h = control["rect"]
        picture = subprocess.run(
            ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
             "+repage", "png:-"], env=self.env, check=True,
            stdout=subprocess.PIPE).stdout
        # The trimmed box, against the background of the corner pixel:
        # "WxH+left+top" of the ink inside the crop.
        box = subprocess.run(
            ["convert", "png:-", "-fuzz", "25%", "-trim", "-format",
             "%w %X", "info:"], input=picture, check=True,
            stdout=subprocess.PIPE).stdout.decode().split()
        return w - (int(box[0]) + int(box[1]))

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

    def start(self, locale="en_US.UTF-8", arguments=()):
        env = dict(self.session.env, LC_ALL=locale)
        # Started from its own folder, so the working-folder candidates of
        # the engine lookup are this folder too.
        self.process = subprocess.Popen(
            [self.session.wine, "vistrane-gui.exe", *arguments],
            cwd=self.app_dir,
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.apps.append(self)

    def find_window(self, title, timeout=30.0, exact=True):
        """The window titled title; with exact=False also one whose title
        goes on after it (the main window tells how a run goes)."""
        def probe():
            for window in self.session.windows():
                if window["text"] == title or (
                        not exact and window["text"].startswith(title + " - ")):
                    return window
            check(self.process.poll() is None or title != self.main_title,
                  f"vistrane-gui ended (code {self.process.returncode}) "
                  f"before showing '{title}'")
            return None
        return wait_for(f"a window titled '{title}'", probe, timeout)

    main_title = WINDOW_TITLE_EN

    def main_window(self, title=None):
        return self.find_window(title or self.main_title, exact=False)

    def control(self, window, name):
        for child in window["children"]:
            if child["id"] == CONTROL_IDS[name]:
                return child
        raise Failure(f"{name} not found in the main window")

    def message_box(self, title, timeout=30.0, screenshot=None):
        """Waits for the box, returns its text and presses its OK button."""
        box = self.find_window(title, timeout)
        if screenshot:
            # A box is placed after it appears; shot once it stays put.
            last = [None]

            def settled():
                now = self.find_window(title, timeout)
                same = now["rect"] == last[0]
                last[0] = now["rect"]
                return now if same else None
            box = wait_for(f"'{title}' to settle", settled, timeout=5,
                           interval=0.3)
            self.session.screenshot(box, screenshot)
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


def read_settings(path, mark=True):
    with open(path, "rb") as data:
        raw = data.read()
    check(raw.startswith(BOM) == mark,
          "settings file " + ("without" if mark else "with") +
          " byte-order mark")
    lines = raw[len(BOM) if mark else 0:].decode("utf-8").split("\r\n")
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


def kill_leftovers(session):
    """Ends what a failed case left running: the programs it started, then,
    if windows remain, this private prefix's Wine session."""
    for app in session.apps:
        app.kill()
    session.apps.clear()
    if not session.windows():
        return
    # The prefix is this suite's own: a new session for it, started as the
    # ctest fixture starts one.
    session.inspector.kill()
    session.inspector.wait()
    check(wine_session.start(session.env, session.wine),
          "cannot start a new Wine session")
    session.start_inspector()
