"""Shared pieces of the codec suite: the driver runner and the fixture
pictures, made with ImageMagick and exiftool in a temporary folder.

Most fixtures are one upright picture with four coloured quarters, so a
result can be checked by the colour near each corner: a picture that was
not turned upright, mirrored or cut unevenly shows the wrong colours.
"""

import os
import subprocess

# The upright picture: 400 x 300, a colour in each quarter.
QUARTERS = {"top left": (255, 0, 0), "top right": (0, 255, 0),
            "bottom left": (0, 0, 255), "bottom right": (255, 255, 0)}
WIDTH, HEIGHT = 400, 300


class Codec:
    def __init__(self, path, runner):
        self.path = os.path.abspath(path)
        self.runner = runner
        self.wine = bool(runner)

    def native(self, path):
        """The path as the driver sees it: under Wine, drive Z: is /."""
        path = os.path.abspath(str(path))
        return "Z:" + path.replace("/", "\\") if self.wine else path

    def run(self, *args):
        env = dict(os.environ, WINEDEBUG="-all")
        command = ([self.runner] if self.wine else []) + [self.path]
        done = subprocess.run(command + [str(a) for a in args], env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        return (done.returncode, done.stdout.decode("utf-8", "replace"),
                done.stderr.decode("utf-8", "replace"))

    def encode(self, source, width, height, mode, out, *extra):
        """Runs one scaled encode; (exit code, stderr)."""
        rc, _, err = self.run(*extra, self.native(source), width, height,
                              mode, self.native(out))
        return rc, err

    def can_decode(self, extension):
        return self.run("--can-decode", extension)[0] == 0


def magick(*args):
    subprocess.run(["convert", *[str(a) for a in args]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def set_orientation(path, orientation):
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-n",
                    f"-Orientation={orientation}", str(path)], check=True)


def size_of(path):
    out = subprocess.run(["identify", "-format", "%w %h", str(path)],
                         check=True, stdout=subprocess.PIPE).stdout
    width, height = out.decode().split()
    return int(width), int(height)


def colour_at(path, x, y):
    out = subprocess.run(
        ["convert", str(path), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)] "
         f"%[fx:int(255*p{{{x},{y}}}.g)] %[fx:int(255*p{{{x},{y}}}.b)]",
         "info:"], check=True, stdout=subprocess.PIPE).stdout
    return tuple(int(v) for v in out.decode().split())


def corner_colours(path):
    """The colour a fifth of the way in from each corner."""
    width, height = size_of(path)
    left, right = width // 5, width - 1 - width // 5
    top, bottom = height // 5, height - 1 - height // 5
    return {"top left": colour_at(path, left, top),
            "top right": colour_at(path, right, top),
            "bottom left": colour_at(path, left, bottom),
            "bottom right": colour_at(path, right, bottom)}


def near(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def jpeg_frame_kind(path):
    """The start-of-frame markers of a JPEG: "baseline", "progressive"..."""
    data = open(path, "rb").read()
    kinds = set()
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        if marker == 0xDA:
            break
        if marker in (0xC0, 0xC1):
            kinds.add("baseline" if marker == 0xC0 else "extended")
        elif marker == 0xC2:
            kinds.add("progressive")
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    return kinds


class Pictures:
    """Makes each fixture the first time a test asks for it."""

    def __init__(self, folder):
        self.folder = folder
        self.made = {}

    def upright(self):
        path = self.folder / "upright.png"
        if not path.exists():
            w, h = WIDTH // 2, HEIGHT // 2
            magick("-size", f"{WIDTH}x{HEIGHT}", "xc:rgb(255,0,0)",
                   "-fill", "rgb(0,255,0)",
                   "-draw", f"rectangle {w},0 {WIDTH - 1},{h - 1}",
                   "-fill", "rgb(0,0,255)",
                   "-draw", f"rectangle 0,{h} {w - 1},{HEIGHT - 1}",
                   "-fill", "rgb(255,255,0)",
                   "-draw", f"rectangle {w},{h} {WIDTH - 1},{HEIGHT - 1}",
                   path)
        return path

    def get(self, name, *convert_args, source=None, coder=""):
        """`name` made from the upright picture (or `source`) by convert;
        `coder` ("PNG64:") fixes the file's exact form."""
        path = self.folder / name
        if not path.exists():
            magick(source or self.upright(), *convert_args, f"{coder}{path}")
        return path

    def stored_turned(self, orientation, suffix="jpg"):
        """Pixels stored turned so that `orientation` makes them upright."""
        undo = {1: [], 3: ["-rotate", "180"], 6: ["-rotate", "-90"],
                8: ["-rotate", "90"]}[orientation]
        path = self.folder / f"orientation-{orientation}.{suffix}"
        if not path.exists():
            self.get(path.name, *undo)
            set_orientation(path, orientation)
        return path

    def bands(self, width, height, colours):
        """Vertical bands of equal width, left to right."""
        path = self.folder / f"bands-{width}x{height}-{len(colours)}.png"
        if not path.exists():
            band = width // len(colours)
            draw = []
            for i, colour in enumerate(colours):
                draw += ["-fill", "rgb(%d,%d,%d)" % colour, "-draw",
                         f"rectangle {i * band},0 {(i + 1) * band - 1},"
                         f"{height - 1}"]
            magick("-size", f"{width}x{height}", "xc:white", *draw, path)
        return path
