"""One Wine session for the whole run of a suite.

A Wine program that has to start its prefix's session (services, device
manager...) only returns once that whole session ends, because the session's
system processes inherit its stdout and stderr: a piped run then waits for
the server to go away, and the next run may connect to a server that is
shutting down and be ended with exit code 1 and no output. So a suite starts
a server that stays (wineserver -p) and starts the session once with no
pipes attached; every later program only connects to it.

Used as the setup and cleanup steps of the suites' ctest fixtures:

    wine_session.py start PREFIX     # makes the prefix on first use
    wine_session.py stop PREFIX
"""

import os
import subprocess
import sys
import time

# No Mono or Gecko ship with Debian's Wine: their installers are not asked for.
DLL_OVERRIDES = "mscoree,mshtml="


def environment(prefix, base=None):
    env = dict(os.environ if base is None else base,
               WINEPREFIX=os.path.abspath(prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES=DLL_OVERRIDES)
    return env


def _quiet(command, env, timeout):
    """Runs with no pipes of ours, so nothing it leaves running holds one."""
    return subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout,
                          check=False).returncode


def stop(env):
    """Ends the prefix's server and everything in it, and waits for it."""
    _quiet(["wineserver", "-k"], env, 60)
    _quiet(["wineserver", "-w"], env, 60)


def start(env, wine="wine"):
    """A persistent server for the prefix with its session running; False
    (and a line on stderr) when Wine cannot start it."""
    prefix = env["WINEPREFIX"]
    # A server left by an earlier run may be on its way out: never join it.
    stop(env)
    os.makedirs(prefix, exist_ok=True)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        began = time.monotonic()
        # Made under an ordinary server that saves the registry as it ends,
        # so an interrupted suite never leaves a half-written prefix behind.
        code = _quiet([wine, "wineboot", "-i"], env, 600)
        _quiet(["wineserver", "-w"], env, 120)
        if code != 0 or not os.path.exists(os.path.join(prefix, "system.reg")):
            print(f"wine_session: wineboot -i failed in {prefix} (code {code})",
                  file=sys.stderr)
            return False
        print(f"wine_session: prefix made in {time.monotonic() - began:.1f} s")
    if _quiet(["wineserver", "-p"], env, 60) != 0:
        print(f"wine_session: wineserver -p failed for {prefix}",
              file=sys.stderr)
        return False
    code = _quiet([wine, "cmd", "/c", "exit"], env, 120)
    if code != 0:
        print(f"wine_session: the first program in {prefix} ended with {code}",
              file=sys.stderr)
        stop(env)
        return False
    return True


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("start", "stop"):
        print("usage: wine_session.py start|stop PREFIX [WINE]",
              file=sys.stderr)
        return 2
    env = environment(argv[2])
    # The session is set up without a display, the same on every machine;
    # the suites bring their own X server.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if argv[1] == "stop":
        stop(env)
        return 0
    return 0 if start(env, argv[3] if len(argv) == 4 else "wine") else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
