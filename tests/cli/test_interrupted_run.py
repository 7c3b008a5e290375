"""A run ended early leaves the previous page and nothing else behind:
the signals a process can catch remove its temporary file at once, and
what a process cannot catch is removed by the next run on that target."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from cli_support import *  # noqa: F401,F403
from cli_support import native_only

TEMPORARY = re.compile(r"^\.vistrane-[0-9a-f]{16}-(\d+)-\d+\.tmp$")
OLD_PAGE = b"the page of the previous run"


@pytest.fixture(scope="module")
def big_tree():
    """Enough long names that writing the page takes a while (about 50 MB
    of page), so a run can be caught in the middle of it."""
    base = tempfile.mkdtemp(prefix="vistrane-interrupt-")
    tree = os.path.join(base, "tree")
    for d in range(100):
        folder = os.path.join(tree, "folder_%03d_" % d + "f" * 80)
        os.makedirs(folder)
        for i in range(500):
            open(os.path.join(folder, "image_%05d_" % i + "i" * 150 + ".png"),
                 "wb").close()
    yield base
    shutil.rmtree(base, ignore_errors=True)


def temporaries(folder):
    return [n for n in os.listdir(folder) if TEMPORARY.match(n)]


def start(engine, cwd, target):
    env = dict(os.environ, WINEDEBUG="-all", **ENGLISH_ENV)
    command = ([engine.runner] if engine.wine else []) + [
        engine.path, "-q", "-s", "tree", "-o", target]
    # A shell that started the suite in the background may have left
    # SIGINT ignored; the engine must see it as a terminal would send it.
    return subprocess.Popen(command, cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            preexec_fn=lambda: signal.signal(
                                signal.SIGINT, signal.SIG_DFL))


def has_data(path):
    try:
        return os.path.getsize(path) > 0
    except OSError:
        return False


def interrupt(engine, base, end, ready=os.path.exists):
    """Starts a run into out/, ends it with `end(process, temporary name)`
    once a temporary file is `ready(path)`, while the page is being
    written; returns (temporary name, exit code)."""
    out = os.path.join(base, "out")
    os.makedirs(out, exist_ok=True)
    page = os.path.join(out, "index.html")
    with open(page, "wb") as f:
        f.write(OLD_PAGE)
    for _ in range(3):
        process = start(engine, base, "out" + engine.sep + "index.html")
        deadline = time.monotonic() + 120
        seen = []
        while not seen and process.poll() is None and \
                time.monotonic() < deadline:
            seen = [n for n in os.listdir(out) if n != "index.html"
                    and ready(os.path.join(out, n))]
            time.sleep(0.005)  # leaves the cores to the engine
        if seen:
            try:
                end(process, seen[0])
                rc = process.wait(timeout=120)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            with open(page, "rb") as f:
                check(f.read() == OLD_PAGE, "the previous page was lost")
            return seen[0], rc
        process.wait(timeout=120)
        with open(page, "wb") as f:
            f.write(OLD_PAGE)
    raise Failure("the run ended before it could be interrupted")


def check_next_run_cleans(engine, base):
    out = os.path.join(base, "out")
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o",
                           "out" + engine.sep + "index.html"], base)
    check(rc == 0, f"next run: exit code {rc}")
    check(os.listdir(out) == ["index.html"],
          f"left after the next run: {os.listdir(out)}")
    read_page(os.path.join(out, "index.html"))


@native_only
def test_caught_signals_remove_the_temporary(engine, big_tree):
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name, rc = interrupt(engine, big_tree,
                             lambda p, _: p.send_signal(number))
        out = os.path.join(big_tree, "out")
        check(rc == -number, f"signal {number}: exit status {rc}")
        check(os.listdir(out) == ["index.html"],
              f"signal {number} left {os.listdir(out)}")


@native_only
def test_killed_run_is_cleaned_by_the_next(engine, big_tree):
    name, rc = interrupt(engine, big_tree, lambda p, _: p.kill())
    check(rc == -signal.SIGKILL, f"exit status {rc}")
    out = os.path.join(big_tree, "out")
    check(temporaries(out) == [name], f"after the kill: {os.listdir(out)}")
    # A run on another target in that folder leaves it to its own target.
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o",
                           os.path.join("out", "other.html")], big_tree)
    check(rc == 0 and temporaries(out) == [name],
          f"another target's run: exit code {rc}, {os.listdir(out)}")
    os.remove(os.path.join(out, "other.html"))
    check_next_run_cleans(engine, big_tree)


def test_terminated_windows_run_leaves_nothing(engine, big_tree):
    if not engine.wine:
        pytest.skip("Windows build only")
    env = dict(os.environ, WINEDEBUG="-all")

    def terminate(process, name):
        # taskkill /F is TerminateProcess: nothing in the engine runs. The
        # engine is held still first, as taskkill takes longer to start
        # than the rest of the page takes to write.
        process.send_signal(signal.SIGSTOP)
        pid = TEMPORARY.match(name).group(1)
        done = subprocess.run([engine.runner, "taskkill", "/F", "/PID", pid],
                              env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60)
        check(done.returncode == 0, f"taskkill: exit code {done.returncode}")

    # The system removes the file as the process's handles close, whether
    # the process was terminated or its Wine host killed. The engine marks
    # the file right after creating it, before its first write: an end
    # between the two leaves an unmarked file, which the next run removes
    # (below).
    for end in (terminate, lambda p, _: p.kill()):
        name, _ = interrupt(engine, big_tree, end, ready=has_data)
        out = os.path.join(big_tree, "out")
        # Wine's server closes a dead process's handles (and so deletes
        # the file) a moment after the process is gone, later on a busy
        # machine.
        deadline = time.monotonic() + 20
        while os.listdir(out) != ["index.html"] and \
                time.monotonic() < deadline:
            time.sleep(0.1)
        check(os.listdir(out) == ["index.html"],
              f"left after the end: {os.listdir(out)}")
        check_next_run_cleans(engine, big_tree)

    # What a run ended before its mark leaves: its name, another (dead)
    # process's number, part of a page.
    prefix = name[:name.index("-", len(".vistrane-")) + 1]
    leftover = os.path.join(big_tree, "out", prefix + "4000000-0.tmp")
    with open(leftover, "wb") as f:
        f.write(b"<!DOCTYPE html><html><head>")
    check_next_run_cleans(engine, big_tree)


def test_leftovers_of_older_builds_are_removed(engine, box):
    """What earlier builds left beside a page goes with the next run on
    that page, and only on that page."""
    stale = "index.html.vistrane-2147483647-0.tmp"
    others = ["other.html.vistrane-2147483647-0.tmp", "index.html.tmp"]
    for name in [stale] + others:
        with open(os.path.join(box.tree, name), "wb") as f:
            f.write(b"partial page")
    rc, _, _ = engine.run(["-q"], box.tree)
    check(rc == 0, f"exit code {rc}")
    left = set(os.listdir(box.tree))
    check(stale not in left, "the older build's leftover is still there")
    check(set(others) <= left, f"other files were removed: {left}")
