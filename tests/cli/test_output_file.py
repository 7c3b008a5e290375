"""Where the page goes: never over a picture, and an existing page keeps
what the user set on it."""

import os
import re
import shutil
import stat
import subprocess

import pytest

from cli_support import *  # noqa: F401,F403
from cli_support import native_only

CAUSE = re.compile(rb"^vistrane: cannot write (.*): (.+) \(error (\d+)\)\r?\n$")


def error_code(err):
    match = CAUSE.match(err)
    check(match is not None, f"no cause on stderr: {err!r}")
    return int(match.group(3))


def check_refused(engine, box, args, what):
    rc, out, err = engine.run(["-s", "tree"] + args, box.work)
    lines = mask(decode_lines(engine, out))
    check(rc == 3, f"{what}: exit code {rc}")
    check(lines[-1] == "[TS] " + EN["ErrorFileCreateFail"],
          f"{what}: last line {lines[-1]!r}")
    return err



def test_image_is_never_the_output(engine, box):
    """-o naming one of the images (any spelling, any link) is refused."""
    s = engine.sep
    put(os.path.join(box.tree, "top.png"))
    os.link(os.path.join(box.tree, "top.png"), os.path.join(box.work, "twin"))
    table = [
        ("tree" + s + "top.png", "the image"),
        ("tree" + s + "trip" + s + ".." + s + "top.png", "another spelling"),
        ("twin", "a second name of the image"),
    ]
    if engine.wine:
        table.append(("TREE" + s + "TOP.png", "the image in other letters"))
    else:
        os.symlink("tree/top.png", os.path.join(box.work, "link.html"))
        table.append(("link.html", "a link to the image"))
        # On POSIX a backslash belongs to the name it stands in.
        put(os.path.join(box.tree, "a\\b.png"))
        os.symlink("tree/a\\b.png", os.path.join(box.work, "slash.html"))
        table.append(("slash.html", "a link to an image named with \\"))
    for target, what in table:
        err = check_refused(engine, box, ["-o", target], what)
        check(err.startswith(b"vistrane: cannot write "),
              f"{what}: stderr {err!r}")
        for image in ["top.png"] + ([] if engine.wine else ["a\\b.png"]):
            check(read(os.path.join(box.tree, image)) == b"picture",
                  f"{what}: {image} was changed")
    check(sorted(os.listdir(box.work)) ==
          sorted(["empty", "noimg", "tree", "twin"] +
                 ([] if engine.wine else ["link.html", "slash.html"])),
          f"files left behind: {os.listdir(box.work)}")
    # A file of an image's name that the scan did not find is a page like
    # any other.
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "top.png"], box.work)
    check(rc == 0, f"namesake outside the tree: exit code {rc}")
    read_page(os.path.join(box.work, "top.png"))


def test_read_only_page_and_causes(engine, box):
    """A read-only page stays; stderr names why each output failed."""
    page = os.path.join(box.work, "locked.html")
    put(page, b"kept")
    os.chmod(page, 0o444)
    causes = {}
    for target in ("locked.html", "missing" + engine.sep + "x.html",
                   "empty"):
        err = check_refused(engine, box, ["-o", target], target)
        causes[target] = error_code(err)
    os.chmod(page, 0o644)
    check(read(page) == b"kept", "the read-only page was replaced")
    check(causes["locked.html"] != causes["missing" + engine.sep + "x.html"],
          f"two causes, one code: {causes}")
    check(sorted(os.listdir(box.work)) ==
          ["empty", "locked.html", "noimg", "tree"],
          f"files left behind: {os.listdir(box.work)}")


def test_reasons_speak_the_catalogues_language(engine, box):
    """The engine's own words on stderr follow -l as the console does; the
    system's reason inside them stays as the system gave it, in either
    language."""
    s = engine.sep
    put(os.path.join(box.tree, "top.png"))
    # [-o, the English line, the Korean line]; {r} is the system's reason
    # and {n} its code, read from the English run.
    table = [
        ("missing" + s + "x.html",
         "vistrane: cannot write missing{s}x.html: {r} (error {n})",
         "vistrane: missing{s}x.html에 쓸 수 없습니다: {r} (오류 {n})"),
        ("tree" + s + "top.png",
         "vistrane: cannot write tree{s}top.png: it is one of the images "
         "found",
         "vistrane: tree{s}top.png에 쓸 수 없습니다: 찾은 이미지 중 "
         "하나입니다"),
    ]
    for target, english, korean in table:
        _, _, err_en = engine.run(["-s", "tree", "-o", target], box.work)
        rc, out, err_ko = engine.run(["-l", "ko", "-s", "tree", "-o", target],
                                     box.work)
        check(rc == 3, f"-o {target}: exit code {rc}")
        check(mask(decode_lines(engine, out))[-1] ==
              "[TS] " + KO["ErrorFileCreateFail"],
              f"-o {target}: console {out!r}")
        match = CAUSE.match(err_en)
        reason, code = (match.group(2).decode(), match.group(3).decode()) \
            if match else ("", "")
        for err, expected in ((err_en, english), (err_ko, korean)):
            line = expected.format(s=s, r=reason, n=code)
            check(err.decode("utf-8").rstrip("\r\n") == line,
                  f"-o {target}: stderr {err!r}, expected {line!r}")


def test_any_legal_name_and_devices(engine, box):
    """A 255-byte name is written; a device is written, not replaced."""
    longest = "n" * 250 + ".html"
    device = "NUL" if engine.wine else "/dev/null"
    for target in (longest, device):
        rc, out, _ = engine.run(["-s", "tree", "-o", target], box.work)
        lines = mask(decode_lines(engine, out))
        check(rc == 0, f"-o {target[:20]}: exit code {rc}")
        check(lines[-1] == "[TS] " + EN["GenSuccess"] + target,
              f"last line {lines[-1]!r}")
    read_page(os.path.join(box.work, longest))
    check(sorted(os.listdir(box.work)) ==
          sorted(["empty", "noimg", "tree", longest]),
          f"files left behind: {os.listdir(box.work)}")


def test_hard_linked_page_stays_one_file(engine, box):
    """A page with two names is written through both."""
    page = os.path.join(box.work, "page.html")
    put(page, b"old")
    os.link(page, os.path.join(box.work, "empty", "same.html"))
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "page.html"], box.work)
    check(rc == 0, f"exit code {rc}")
    other = os.path.join(box.work, "empty", "same.html")
    check(os.path.samefile(page, other), "the two names were split")
    read_page(other)


@native_only
def test_replaced_page_keeps_mode_and_owner(engine, box):
    """Mode and (where the process may set it) owner survive a run."""
    page = os.path.join(box.work, "page.html")
    put(page, b"old")
    os.chmod(page, 0o600)
    owner = (os.stat(page).st_uid, os.stat(page).st_gid)
    if os.geteuid() == 0:
        owner = (65534, 65534)
        os.chown(page, *owner)
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "page.html"], box.work)
    check(rc == 0, f"exit code {rc}")
    info = os.stat(page)
    check(stat.S_IMODE(info.st_mode) == 0o600,
          f"mode {oct(stat.S_IMODE(info.st_mode))}")
    check((info.st_uid, info.st_gid) == owner,
          f"owner {(info.st_uid, info.st_gid)}, expected {owner}")
    read_page(page)


@native_only
def test_writable_page_in_a_folder_the_user_cannot_write(engine, box):
    """No temporary file can be made there: the page is written in place."""
    if os.geteuid() == 0:
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            pytest.skip("needs setpriv to run as another user")
        prefix = [setpriv, "--reuid=65534", "--regid=65534",
                  "--clear-groups"]
        user = 65534
    else:
        prefix, user = [], os.geteuid()
    os.chmod(box.base, 0o755)
    folder = os.path.join(box.work, "shared")
    os.makedirs(folder)
    page = os.path.join(folder, "index.html")
    put(page, b"old")
    os.chown(page, user, -1)
    put(os.path.join(folder, "a.png"))
    os.chmod(folder, 0o555)
    try:
        done = subprocess.run(prefix + [engine.path, "-q"], cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=dict(os.environ, **ENGLISH_ENV), timeout=60)
        check(done.returncode == 0,
              f"exit code {done.returncode}: {done.stderr!r}")
        read_page(page)
        check(sorted(os.listdir(folder)) == ["a.png", "index.html"],
              f"files: {os.listdir(folder)}")
        # The same folder without a page to write into stays a failure.
        os.chmod(folder, 0o755)
        os.remove(page)
        os.chmod(folder, 0o555)
        done = subprocess.run(prefix + [engine.path, "-q"], cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=dict(os.environ, **ENGLISH_ENV), timeout=60)
        check(done.returncode == 3, f"exit code {done.returncode}")
        check(os.listdir(folder) == ["a.png"], f"files: {os.listdir(folder)}")
    finally:
        os.chmod(folder, 0o755)


def test_replaced_page_keeps_windows_attributes(engine, box):
    """The system attribute set on a page is still set after a run."""
    if not engine.wine:
        pytest.skip("Windows build only")
    env = dict(os.environ, WINEDEBUG="-all")
    page = os.path.join(box.work, "page.html")
    put(page, b"old")

    def attributes():
        done = subprocess.run([engine.runner, "cmd", "/c", "attrib",
                               "page.html"], cwd=box.work, env=env,
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)
        return done.stdout.decode("utf-8", "replace").split()[0]

    subprocess.run([engine.runner, "cmd", "/c", "attrib", "+s", "page.html"],
                   cwd=box.work, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    before = attributes()
    check("S" in before, f"attrib +s did not take: {before!r}")
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "page.html"], box.work)
    check(rc == 0, f"exit code {rc}")
    read_page(page)
    check(attributes() == before, f"attributes {attributes()!r}, "
          f"expected {before!r}")


@native_only
def test_full_file_system_keeps_the_old_page(engine, box):
    """No room for a temporary file is not a folder the user cannot write:
    the run fails and the old page stays whole, instead of being cut off
    and written in place into a disk that is full."""
    if os.geteuid() != 0:
        pytest.skip("mounting a small file system needs root")
    mount = os.path.join(box.base, "small")
    os.makedirs(mount)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,nr_inodes=16",
                       "tmpfs", mount], stderr=subprocess.DEVNULL).returncode:
        pytest.skip("cannot mount a tmpfs here")
    try:
        old = b"the previous page " * 1000
        put(os.path.join(mount, "index.html"), old)
        # Every inode taken: a temporary file cannot be made.
        for n in range(100):
            try:
                open(os.path.join(mount, f"fill{n}"), "wb").close()
            except OSError:
                break
        rc, _, err = engine.run(
            ["-s", "tree", "-o", os.path.join(mount, "index.html")],
            box.work)
        check(rc == 3, f"exit code {rc}")
        check(read(os.path.join(mount, "index.html")) == old,
              "the old page was changed")
        check(b"(error 28)" in err, f"stderr: {err!r}")
    finally:
        subprocess.run(["umount", mount])
