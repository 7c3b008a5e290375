"""One folder reader or a pool of them: the same page, the same console
lines and the same exit code, on trees made to trip a walk that reads
ahead (links that loop and fan out, names of every kind, deep and wide
folders, folders that cannot be listed)."""

import os
import re
import shutil
import subprocess
import unicodedata

import pytest

from cli_support import ENGLISH_ENV, check

# Names reach a redirected console as they are, escapes included: the
# output is compared as bytes, the time stamps masked.
STAMP = re.compile(rb"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ", re.M)


def touch(*parts):
    open(os.path.join(*parts), "wb").close()


def link(target, *parts):
    os.symlink(target, os.path.join(*parts), target_is_directory=True)


def names_tree(root, posix):
    """Names of every kind, each a folder with an image and a file."""
    names = ["plain", "with space", "Ünïcödé", "한글 폴더", "emoji 📷",
             unicodedata.normalize("NFC", "café"), "UPPER", "upper2",
             "dots.in.name", "semi;colon", "amp&'quote"]
    if posix:
        names += [unicodedata.normalize("NFD", "café"), "back\\slash",
                  "tab\there", "new\nline", "esc\x1b[31m"]
    for name in names:
        os.makedirs(os.path.join(root, name, "inner"))
        touch(root, name, "a.png")
        touch(root, name, "inner", "b.PNG")
        touch(root, name, "note.txt")


def wide_tree(root):
    """Enough folders that many listings are in flight at once."""
    for i in range(60):
        folder = os.path.join(root, "wide", f"f{i:02d}")
        os.makedirs(os.path.join(folder, "s"))
        for j in range(i % 5):
            touch(folder, f"{j}.png")
        touch(folder, "s", "s.png")


def links_tree(root):
    """A cycle to the top, a diamond, and twelve levels that fan out."""
    os.makedirs(os.path.join(root, "graph", "a"))
    os.makedirs(os.path.join(root, "graph", "b"))
    os.makedirs(os.path.join(root, "graph", "s"))
    touch(root, "graph", "s", "x.png")
    link(os.path.join("..", "s"), root, "graph", "a", "shared")
    link(os.path.join("..", "s"), root, "graph", "b", "shared")
    link(os.path.join("..", ".."), root, "graph", "b", "up")
    levels = os.path.join(root, "levels")
    for level in range(13):
        os.makedirs(os.path.join(levels, str(level)))
        touch(levels, str(level), f"l{level}.png")
    for level in range(12):
        for name in ("a", "b"):
            link(os.path.join("..", str(level + 1)), levels, str(level), name)
    link("nowhere", root, "dangling")


def deep_tree(root):
    """Deeper than PATH_MAX, made relative to each level."""
    os.makedirs(os.path.join(root, "deep"))
    fd = os.open(os.path.join(root, "deep"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(24):
            os.mkdir("d" * 200, dir_fd=fd)
            inner = os.open("d" * 200, os.O_RDONLY | os.O_DIRECTORY,
                            dir_fd=fd)
            os.close(fd)
            fd = inner
            if level % 6 == 0:
                os.close(os.open("x.png", os.O_CREAT | os.O_WRONLY,
                                 dir_fd=fd))
    finally:
        os.close(fd)


def run(engine, box, readers, source, page):
    env = dict(ENGLISH_ENV)
    if readers is not None:
        env["VISTRANE_FOLDER_READERS"] = str(readers)
    rc, out, err = engine.run(["-s", source, "-o", page], box.work, env)
    data = b""
    if os.path.exists(os.path.join(box.work, page)):
        with open(os.path.join(box.work, page), "rb") as f:
            data = f.read()
    return rc, STAMP.sub(b"[TS] ", out), err, data


def test_one_reader_and_the_pool_write_the_same_page(engine, box):
    root = os.path.join(box.work, "hostile")
    names_tree(os.path.join(root, "names"), not engine.wine)
    wide_tree(root)
    if not engine.wine:
        links_tree(root)
        deep_tree(root)
        os.makedirs(os.path.join(root, "locked", "in"))
        touch(root, "locked", "in", "hidden.png")
        os.chmod(os.path.join(root, "locked"), 0)
    try:
        for source in ("hostile", os.path.join("hostile", "names"), "empty",
                       "missing"):
            results = {}
            for readers in (1, None, 3):
                results[readers] = run(engine, box, readers, source,
                                       "page.html")
            one = results[1]
            for readers, got in results.items():
                label = f"{source} with {readers or 'the default'} readers"
                check(got[0] == one[0], f"{label}: exit {got[0]}, not {one[0]}")
                check(got[1] == one[1], f"{label}: the console differs")
                check(got[2] == one[2], f"{label}: stderr {got[2]!r}")
                check(got[3] == one[3], f"{label}: the pages differ")
            if source == "hostile":
                check(one[0] == 0 and len(one[3]) > 0, f"exit {one[0]}")
    finally:
        if not engine.wine:
            os.chmod(os.path.join(root, "locked"), 0o755)


def slow_share(box, source):
    """`source` behind bench/delayfs (every request waits, as on a share, so
    the engine starts its folder readers), or a reason why not."""
    here = os.path.dirname(os.path.abspath(__file__))
    code = os.path.join(here, "..", "..", "bench", "delayfs", "delayfs.c")
    if not shutil.which("fusermount3") or not os.path.exists("/dev/fuse"):
        return None, "needs fusermount3 and /dev/fuse"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"],
                           capture_output=True, text=True)
    if flags.returncode != 0:
        return None, "needs fuse3's development files"
    program = os.path.join(box.work, "delayfs")
    subprocess.run(["cc", "-O2", "-o", program, code] + flags.stdout.split(),
                   check=True)
    mount = os.path.join(box.work, "share")
    os.makedirs(mount)
    mounted = subprocess.run([program, source, mount, "300", "-o", "ro"],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        return None, f"delayfs cannot mount here: {mounted.stderr.strip()}"
    return mount, ""


@pytest.mark.native_only
def test_the_pool_reading_a_slow_share_writes_the_same_page(engine, box):
    """The same trees where listings sleep, so the readers really run."""
    source = os.path.join(box.work, "trees")
    root = os.path.join(source, "hostile")
    names_tree(os.path.join(root, "names"), True)
    wide_tree(root)
    links_tree(root)
    mount, reason = slow_share(box, source)
    if mount is None:
        pytest.skip(f"slow share: {reason}")
    try:
        shown = os.path.join(mount, "hostile")
        one = run(engine, box, 1, shown, "page.html")
        for readers in (None, 3):
            got = run(engine, box, readers, shown, "page.html")
            label = f"{readers or 'the default'} readers"
            check(got[0] == one[0], f"{label}: exit {got[0]}, not {one[0]}")
            check(got[1] == one[1], f"{label}: the console differs")
            check(got[2] == one[2], f"{label}: stderr {got[2]!r}")
            check(got[3] == one[3], f"{label}: the pages differ")
        check(one[0] == 0 and len(one[3]) > 0, f"exit {one[0]}")
    finally:
        subprocess.run(["fusermount3", "-u", mount])
