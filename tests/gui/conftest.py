"""pytest set-up for the gui suite: one X server, one Wine prefix and one
window inspector for the whole session, a fresh folder for every case."""

import os
import shutil
import tempfile
import time
import types

import pytest

from gui_support import Failure, Session, kill_leftovers


def pytest_addoption(parser):
    parser.addoption("--gui", required=True, help="the built vistrane-gui.exe")
    parser.addoption("--engine", required=True, help="the built vistrane.exe")
    parser.addoption("--inspector", required=True)
    parser.addoption("--slow-engine", required=True)
    parser.addoption("--wine", default="")
    parser.addoption("--prefix", required=True,
                     help="the suite's own Wine prefix (made on first use)")
    parser.addoption("--artefacts", required=True,
                     help="where the screenshots go")


@pytest.fixture(scope="session")
def session(pytestconfig):
    option = pytestconfig.getoption
    args = types.SimpleNamespace(
        gui=option("gui"), engine=option("engine"),
        inspector=option("inspector"), slow_engine=option("slow_engine"),
        wine=option("wine"), prefix=option("prefix"),
        artefacts=option("artefacts"))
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
