"""pytest set-up for the gui suite: one X server, one Wine prefix and one
window inspector for the whole session, a fresh folder for every case."""

import os
import shutil
import sys
import tempfile
import time
import types

import pytest

# The Wine session helper is shared with the other Wine suites.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from gui_support import Failure, Session, kill_leftovers


def pytest_addoption(parser):
    parser.addoption("--gui", required=True, help="the built vistrane-gui.exe")
    parser.addoption("--engine", required=True, help="the built vistrane.exe")
    parser.addoption("--inspector", required=True)
    parser.addoption("--slow-engine", required=True)
    parser.addoption("--wine", default="")
    parser.addoption("--prefix", default=os.environ.get("WINEPREFIX"),
                     help="the suite's own Wine prefix (made on first use; "
                     "default: WINEPREFIX, which ctest sets)")
    parser.addoption("--artefacts", required=True,
                     help="where the screenshots go")
    parser.addoption("--part", default="1/1",
                     help="K/N: only every N-th case from the K-th on, so "
                     "N sessions can share the cases side by side")


def pytest_collection_modifyitems(config, items):
    part, _, parts = config.getoption("part").partition("/")
    if not (part.isdigit() and parts.isdigit() and
            1 <= int(part) <= int(parts)):
        raise pytest.UsageError(f"--part {config.getoption('part')}: "
                                "expected K/N with 1 <= K <= N")
    part, parts = int(part), int(parts)
    if parts == 1:
        return
    kept = [item for i, item in enumerate(items) if i % parts == part - 1]
    config.hook.pytest_deselected(
        items=[item for item in items if item not in kept])
    items[:] = kept


@pytest.fixture(scope="session")
def session(pytestconfig):
    option = pytestconfig.getoption
    args = types.SimpleNamespace(
        gui=option("gui"), engine=option("engine"),
        inspector=option("inspector"), slow_engine=option("slow_engine"),
        wine=option("wine"), prefix=option("prefix"),
        artefacts=option("artefacts"))
    if not args.prefix:
        pytest.exit("no Wine prefix: --prefix or WINEPREFIX", returncode=2)
    for program in (args.gui, args.engine, args.inspector, args.slow_engine):
        if not os.path.isfile(program):
            pytest.exit(f"not built: {program}", returncode=2)
    started = time.monotonic()
    running = Session(args)
    try:
        running.start()
        running.start_inspector()
    except Failure as error:
        running.stop()
        pytest.exit(f"gui session: {error}", returncode=2)
    yield running
    running.stop()
    print(f"\n# gui session took {time.monotonic() - started:.1f} s")


@pytest.fixture
def folder(session, request):
    """A fresh folder for one case; kept (and named) when the case fails."""
    runs = os.path.join(os.path.dirname(session.prefix), "runs")
    os.makedirs(runs, exist_ok=True)
    path = tempfile.mkdtemp(prefix="case-", dir=runs)
    yield path
    # A failed case must not leave its program for the next one.
    kill_leftovers(session)
    report = getattr(request.node, "rep_call", None)
    if report is not None and report.failed:
        print(f"files kept in {path}")
    else:
        shutil.rmtree(path, ignore_errors=True)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "rep_" + report.when, report)
