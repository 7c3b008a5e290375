"""The output never harms what is already there: outputs that are no file
in a folder, the reason line, -q, and many runs on one page at once."""

import os
import subprocess
import threading

import pytest

from cli_support import *  # noqa: F401,F403
from cli_support import native_only



def engine_command(engine, args):
    return ([engine.runner] if engine.wine else []) + [engine.path] + args


def engine_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
    env.update(ENGLISH_ENV)
    env["WINEDEBUG"] = "-all"
    return env


def leftovers(folder):
    return [n for n in os.listdir(folder) if n.startswith(".vistrane-")]


def check_page_bytes(data, what):
    check(data.startswith(b"<!DOCTYPE html>"), f"{what}: {data[:40]!r}")
    check(data.rstrip().endswith(b"</html>"), f"{what}: ends {data[-40:]!r}")


@native_only
def test_descriptor_outputs_are_written_through_not_replaced(engine, box):
    """-o naming the process's own output (/dev/stdout, /dev/fd/1,
    /proc/self/fd/1) writes into what the shell opened: a log appended
    with >> keeps its earlier lines and stays the same file; a pipe and a
    FIFO get the page; nothing is left beside any of them."""
    log = os.path.join(box.work, "log.txt")
    cases = [
        ("/dev/stdout", "append"),
        ("/dev/fd/1", "append"),
        ("/proc/self/fd/1", "append"),
        ("/dev/stdout", "truncate"),
        ("/dev/stdout", "pipe"),
        ("/dev/fd/1", "pipe"),
    ]
    for target, how in cases:
        what = f"-o {target} ({how})"
        put(log, b"earlier line\n")
        before = os.stat(log)
        args = engine_command(engine, ["-q", "-s", "tree", "-o", target])
        if how == "pipe":
            done = subprocess.run(args, cwd=box.work, env=engine_env(),
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=60)
            check(done.returncode == 0, f"{what}: exit code {done.returncode}")
            check_page_bytes(done.stdout, what)
        else:
            with open(log, "ab" if how == "append" else "wb") as out:
                done = subprocess.run(args, cwd=box.work, env=engine_env(),
                                      stdout=out, stderr=subprocess.PIPE,
                                      timeout=60)
            check(done.returncode == 0, f"{what}: exit code {done.returncode}")
            data = read(log)
            after = os.stat(log)
            check((after.st_dev, after.st_ino) ==
                  (before.st_dev, before.st_ino),
                  f"{what}: the log was replaced by another file")
            if how == "append":
                check(data.startswith(b"earlier line\n"),
                      f"{what}: the log lost its lines: {data[:40]!r}")
                data = data[len(b"earlier line\n"):]
            check_page_bytes(data, what)
        check(done.stderr == b"", f"{what}: stderr {done.stderr!r}")
        check(leftovers(box.work) == [] and leftovers("/dev") == [],
              f"{what}: files left behind")
    # The page lands in the file the descriptor has open: its pictures are
    # found from there.
    put(os.path.join(box.tree, "top.png"))
    elsewhere = os.path.join(box.work, "empty", "g.html")
    with open(elsewhere, "wb") as out:
        done = subprocess.run(
            engine_command(engine, ["-q", "-s", "tree", "-o", "/dev/stdout"]),
            cwd=box.work, env=engine_env(), stdout=out, timeout=60)
    check(done.returncode == 0, f"-o /dev/stdout: exit code {done.returncode}")
    check(b"manifest.push({s:'../tree/top.png'" in read(elsewhere),
          "-o /dev/stdout into another folder: the pictures' base")
    # A FIFO and a device stay what they are.
    fifo = os.path.join(box.work, "page.fifo")
    os.mkfifo(fifo)
    got = {}
    reader = threading.Thread(
        target=lambda: got.setdefault("data", read(fifo)))
    reader.start()
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "page.fifo"], box.work)
    reader.join(60)
    check(rc == 0, f"-o a FIFO: exit code {rc}")
    check_page_bytes(got.get("data", b""), "-o a FIFO")
    check(os.path.exists(fifo) and not os.path.isfile(fifo),
          "the FIFO was replaced by a file")
    # A descriptor opened for reading only cannot take the page.
    with open(log, "rb") as only_read:
        done = subprocess.run(
            engine_command(engine, ["-q", "-s", "tree", "-o", "/dev/stdin"]),
            cwd=box.work, env=engine_env(), stdin=only_read,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(done.returncode == 3, f"-o /dev/stdin: exit code {done.returncode}")
    check(read(log).startswith(b"earlier line\n") and
          leftovers(box.work) == [], "-o /dev/stdin: the log was changed")


def test_windows_devices_are_written_in_place(engine, box):
    """NUL in its spellings takes the page and leaves no file."""
    if not engine.wine:
        pytest.skip("Windows build only")
    for target in ("NUL", "nul", "\\\\.\\NUL"):
        rc, _, err = engine.run(["-q", "-s", "tree", "-o", target], box.work)
        check(rc == 0, f"-o {target}: exit code {rc}, stderr {err!r}")
    check(sorted(os.listdir(box.work)) == ["empty", "noimg", "tree"],
          f"files left behind: {os.listdir(box.work)}")


def test_quiet_run_says_nothing_when_the_output_fails(engine, box):
    """-q leaves both streams empty whatever stops the page; the exit code
    carries the result."""
    s = engine.sep
    put(os.path.join(box.tree, "top.png"))
    put(os.path.join(box.work, "locked.html"), b"kept")
    os.chmod(os.path.join(box.work, "locked.html"), 0o444)
    for target in ("missing" + s + "x.html", "locked.html",
                   "tree" + s + "top.png", "empty"):
        rc, out, err = engine.run(["-q", "-s", "tree", "-o", target],
                                  box.work)
        check(rc == 3, f"-q -o {target}: exit code {rc}")
        check(out == b"" and err == b"",
              f"-q -o {target}: stdout {out!r}, stderr {err!r}")
    os.chmod(os.path.join(box.work, "locked.html"), 0o644)
    check(read(os.path.join(box.work, "locked.html")) == b"kept",
          "the read-only page was replaced")


@native_only
def test_reason_line_on_a_terminal_shows_names_never_obeys_them(engine,
                                                                box):
    """A path holding a title sequence reaches a terminal on stderr made
    visible; redirected, stderr keeps the bytes."""
    import pty
    import select
    target = "nodir/\x1b]0;TITLE\x07x.html"
    master, slave = pty.openpty()
    try:
        done = subprocess.run(
            engine_command(engine, ["-s", "tree", "-o", target]),
            cwd=box.work, env=engine_env(), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=slave, timeout=60)
        os.close(slave)
        slave = -1
        shown = b""
        while select.select([master], [], [], 1)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
    finally:
        if slave >= 0:
            os.close(slave)
        os.close(master)
    check(done.returncode == 3, f"exit code {done.returncode}")
    check(b"\x1b" not in shown and b"\x07" not in shown,
          f"the terminal was sent the sequence: {shown!r}")
    check("vistrane: cannot write nodir/\ufffd]0;TITLE\ufffdx.html: "
          .encode() in shown, f"stderr on the terminal: {shown!r}")
    rc, _, err = engine.run(["-s", "tree", "-o", target], box.work)
    check(rc == 3 and target.encode() in err, f"redirected stderr: {err!r}")


def test_many_runs_at_once_on_one_page(engine, box):
    """16 engines at a time on one page, round after round (a script run
    from several places, a scheduled run meeting a manual one): none fails,
    nothing is left, and the page standing is one run's whole page; also
    with the page inside the scanned folder, where each run's scan meets
    the others' temporary files, and with half the runs naming the page
    through a link. (Under Wine, where a run costs far more, fewer
    rounds.)"""
    s = engine.sep
    for n in range(40):
        put(os.path.join(box.tree, f"p{n}.png"))
    put(os.path.join(box.work, "page.html"), b"old")
    os.symlink("page.html", os.path.join(box.work, "link.html"))
    # [the -o of each half of the runs, the page, rounds natively, under
    #  Wine]
    variants = [
        (("page.html", "page.html"), "page.html", 20, 3),
        (("tree" + s + "in.html",) * 2, "tree/in.html", 5, 1),
        (("page.html", "link.html"), "page.html", 5, 1),
    ]
    env = engine_env()
    for targets, page_name, native_rounds, wine_rounds in variants:
        for r in range(wine_rounds if engine.wine else native_rounds):
            what = f"-o {'/'.join(targets)} round {r}"
            titles = [f"round {r} run {k}" for k in range(16)]
            ended = runs_at_once(
                engine, [["-s", "tree", "-o", targets[k % 2], "--title",
                          title] for k, title in enumerate(titles)],
                box.work, env)
            failures = [(code, err) for code, _, err in ended if code != 0]
            check(failures == [], f"{what}: {len(failures)} of 16 runs "
                  f"failed: {failures[:3]}")
            page = read(os.path.join(box.work, page_name))
            check_page_bytes(page, what)
            standing = [t for t in titles
                        if f"<title>{t} - ".encode() in page]
            check(len(standing) == 1, f"{what}: titles {standing} in "
                  f"{page[:300]!r}")
            check(leftovers(box.work) == [] and leftovers(box.tree) == [],
                  f"{what}: left behind "
                  f"{leftovers(box.work) + leftovers(box.tree)}")
    link = os.path.join(box.work, "link.html")
    if engine.wine:
        # On Windows ReplaceFileW puts the new page under the old one's name
        # in one step, so a run looking through the link always finds a
        # page behind it. Wine's moves the old page aside first and shows a
        # link that leads nowhere as no file at all: a run through the link
        # in that moment sees a new page to make and writes it in the
        # link's place. Wine promises the page, not the link.
        if not os.path.islink(link):
            check_page_bytes(read(link), "the link's place")
    else:
        check(os.path.islink(link), "the link to the page became a file")


@native_only
def test_page_through_a_link_finds_pictures_from_both_addresses(engine, box):
    """-o through a link: the pictures' addresses work from the path given
    (which the engine prints) and from where the page landed."""
    import re
    from urllib.parse import unquote, urlparse
    put(os.path.join(box.tree, "top.png"))
    far = os.path.join(box.base, "far", "away")
    os.makedirs(os.path.join(far, "deeper"))
    os.makedirs(os.path.join(box.work, "x"))
    os.makedirs(os.path.join(box.work, "a", "b"))
    os.symlink(far, os.path.join(box.work, "x", "y"))
    os.symlink(far, os.path.join(box.work, "outlink"))
    os.symlink(os.path.join(far, "deeper"), os.path.join(box.work, "a", "b",
                                                          "deep"))
    os.symlink("tree", os.path.join(box.work, "cur"))
    # [-o, where the page lands]
    cases = [
        ("x/y/g.html", os.path.join(far, "g.html")),
        ("outlink/g.html", os.path.join(far, "g.html")),
        ("a/b/deep/g.html", os.path.join(far, "deeper", "g.html")),
        ("outlink/../g.html", os.path.join(box.base, "far", "g.html")),
        ("./a//b/./deep/g.html", os.path.join(far, "deeper", "g.html")),
        ("cur/g.html", os.path.join(box.tree, "g.html")),
    ]
    for target, lands in cases:
        for per_page in ("10", "0"):
            what = f"-o {target} -p {per_page}"
            rc, _, err = engine.run(["-q", "-s", "tree", "-o", target,
                                     "-p", per_page], box.work)
            check(rc == 0, f"{what}: exit code {rc}, {err!r}")
            page = read_page(lands).decode("utf-8")
            found = re.findall(r"manifest\.push\(\{s:'([^']*top\.png)'", page) \
                or re.findall(r"<img class='thumb' src='([^']*top\.png)'", page)
            check(len(found) == 1, f"{what}: image address {found}")
            for address in (os.path.join(box.work, target), lands):
                url = found[0]
                if url.startswith("file:"):
                    picture = unquote(urlparse(url).path)
                else:
                    # As a browser reads it: ".." taken by name.
                    picture = os.path.normpath(os.path.join(
                        os.path.dirname(os.path.normpath(address)),
                        unquote(url)))
                check(os.path.isfile(picture) and
                      os.path.samefile(picture,
                                       os.path.join(box.tree, "top.png")),
                      f"{what}: {url} from {address} leads to {picture}")
            os.remove(lands)


def test_link_as_the_output_stays_a_link(engine, box):
    """-o naming a symbolic link to a page: the page goes where the link
    points (through a chain of links too) and every link stays."""
    s = engine.sep
    os.makedirs(os.path.join(box.work, "other"))
    # [-o, links to make (name, points at), where the page goes]
    cases = [
        ("link.html", [("link.html", "real.html")], "real.html"),
        ("other" + s + "l.html", [("other/l.html", "../real.html")],
         "real.html"),
        ("chain.html", [("chain.html", "link2.html"),
                        ("link2.html", "real.html")], "real.html"),
    ]
    if engine.wine:
        # Names that differ only in case are one name on Windows.
        cases.append(("LINK.HTML", [("link.html", "real.html")],
                      "real.html"))
    for target, links, lands in cases:
        put(os.path.join(box.work, "real.html"), b"old page")
        for name, points_at in links:
            os.symlink(points_at, os.path.join(box.work, name))
        rc, _, err = engine.run(["-q", "-s", "tree", "-o", target], box.work)
        check(rc == 0, f"-o {target}: exit code {rc}, {err!r}")
        for name, points_at in links:
            link = os.path.join(box.work, name)
            check(os.path.islink(link) and os.readlink(link) == points_at,
                  f"-o {target}: {name} is no longer the link")
        read_page(os.path.join(box.work, lands))
        check(leftovers(box.work) == [] and
              leftovers(os.path.join(box.work, "other")) == [],
              f"-o {target}: files left behind")
        for name, _ in links:
            os.remove(os.path.join(box.work, name))
    # A read-only page behind a link is refused; the link stays.
    os.symlink("real.html", os.path.join(box.work, "link.html"))
    put(os.path.join(box.work, "real.html"), b"kept")
    os.chmod(os.path.join(box.work, "real.html"), 0o444)
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "link.html"], box.work)
    os.chmod(os.path.join(box.work, "real.html"), 0o644)
    check(rc == 3, f"read-only page behind a link: exit code {rc}")
    check(os.path.islink(os.path.join(box.work, "link.html")) and
          read(os.path.join(box.work, "real.html")) == b"kept",
          "read-only page behind a link: the link or the page changed")
