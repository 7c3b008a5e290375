"""The console on a POSIX terminal: names shown, never obeyed; colours only
where the user wants them; the messages language in the GNU order."""

import os
import pty
import select
import subprocess

from cli_support import EN, KO, check, decode_lines, mask, native_only

HOSTILE = "t\x1b]0;owned\x07\x1b[2J\x9b"
REPLACEMENT = "\ufffd"


def run_on_terminal(engine, args, cwd, env_extra=None):
    """Runs the engine with stdout on a pseudo-terminal; returns (exit code,
    bytes written)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE",
                        "NO_COLOR", "TERM")}
    env.update({"LC_ALL": "C.UTF-8", "TERM": "xterm"})
    env.update(env_extra or {})
    master, slave = pty.openpty()
    try:
        process = subprocess.Popen([engine.path] + args, cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=slave,
                                   stderr=subprocess.DEVNULL)
        os.close(slave)
        slave = -1
        out = b""
        while True:
            ready, _, _ = select.select([master], [], [], 30)
            check(ready, "the engine wrote nothing for 30 s")
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed with the engine
                break
            if not chunk:
                break
            out += chunk
        return process.wait(timeout=30), out
    finally:
        if slave >= 0:
            os.close(slave)
        os.close(master)


def hostile_tree(box):
    """names/<hostile>/<hostile>/x.png: the name in the source folder and in
    a scanned subfolder."""
    folder = os.path.join(box.work, "names", HOSTILE, HOSTILE)
    os.makedirs(folder)
    open(os.path.join(folder, "x.png"), "wb").close()


@native_only
def test_terminal_shows_control_characters_in_names_visibly(engine, box):
    hostile_tree(box)
    source = "names/" + HOSTILE
    rc, raw = run_on_terminal(engine, ["-s", source, "-o", "p.html"],
                              box.work)
    check(rc == 0, f"exit code {rc}")
    # The terminal turns LF into CR LF; colours are the program's own.
    text = raw.decode("utf-8").replace("\r\n", "\n")
    for colour in ("\x1b[96m", "\x1b[97m", "\x1b[0m"):
        text = text.replace(colour, "")
    for obeyed in ("\x1b", "\x07", "\x9b"):
        check(obeyed not in text, f"{obeyed!r} reached the terminal: {text!r}")
    shown = "t" + REPLACEMENT + "]0;owned" + REPLACEMENT * 2 + "[2J" + \
        REPLACEMENT
    check("  --src: names/" + shown + "/\n" in text, f"settings: {text!r}")
    check("] Scanning: " + shown + "/\n" in text, f"scan line: {text!r}")


@native_only
def test_redirected_output_keeps_the_bytes_of_names(engine, box):
    hostile_tree(box)
    rc, out, _ = engine.run(["-s", "names/" + HOSTILE, "-o", "p.html"],
                            box.work)
    check(rc == 0, f"exit code {rc}")
    check(("  --src: names/" + HOSTILE + "/\n").encode() in out and
          ("] Scanning: " + HOSTILE + "/\n").encode() in out,
          f"output: {out!r}")


@native_only
def test_colours_only_where_the_user_wants_them(engine, box):
    cases = [({}, True), ({"NO_COLOR": "1"}, False), ({"NO_COLOR": ""}, False),
             ({"TERM": "dumb"}, False)]
    for env, coloured in cases:
        rc, raw = run_on_terminal(engine, ["-s", "tree", "-o", "p.html"],
                                  box.work, env)
        check(rc == 0, f"exit code {rc} with {env}")
        check((b"\x1b[96mVistrane\x1b[97m" in raw) == coloured and
              (b"\x1b" in raw) == coloured,
              f"with {env}: {raw[:80]!r}")
    # Redirected output has none either way; decode_lines checks it.
    rc, out, _ = engine.run(["-s", "tree", "-o", "p.html"], box.work)
    check(rc == 0 and decode_lines(engine, out), f"exit code {rc}")


@native_only
def test_messages_language_follows_the_gnu_order(engine, box):
    cases = [
        ({"LANGUAGE": "ko:en", "LC_ALL": "en_US.UTF-8"}, "ko"),
        ({"LANGUAGE": "en_GB:ko", "LANG": "ko_KR.UTF-8"}, "en"),
        ({"LC_ALL": "ko_KR.UTF-8", "LC_MESSAGES": "en_US.UTF-8"}, "ko"),
        ({"LC_MESSAGES": "ko_KR.UTF-8", "LANG": "en_US.UTF-8"}, "ko"),
        ({"LANGUAGE": "", "LANG": "ko_KR.UTF-8"}, "ko"),
        ({"LANG": "C.UTF-8"}, "en"),
    ]
    for env, language in cases:
        rc, out, _ = engine.run(["-s", "empty", "-o", "p.html"], box.work,
                                env)
        lines = mask(decode_lines(engine, out))
        t = KO if language == "ko" else EN
        check(t["ConsoleDetectedLang"] + language in lines,
              f"with {env}: {lines[:6]}")
        check(rc == 2 and lines[-1] == "[TS] " + t["ErrorNoImages"],
              f"with {env}: exit code {rc}, {lines[-1:]}")
