"""pytest set-up for the engine suite: which engine, how to start it."""

import os

import pytest

from cli_support import Engine, Sandbox


def pytest_addoption(parser):
    parser.addoption("--engine", required=True, help="the built engine")
    parser.addoption("--runner", default="",
                     help="what starts it (wine for the Windows build)")
    parser.addoption("--contact", default="vistrane@example.org")


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "native_only: needs the POSIX build (skipped under Wine)")


@pytest.fixture(scope="session")
def engine(pytestconfig):
    found = Engine(pytestconfig.getoption("engine"),
                   pytestconfig.getoption("runner"),
                   pytestconfig.getoption("contact"))
    if not os.path.isfile(found.path):
        pytest.exit(f"engine not found: {found.path}", returncode=2)
    return found


@pytest.fixture(autouse=True)
def _native_only(request, engine):
    if request.node.get_closest_marker("native_only") and engine.wine:
        pytest.skip("native only")


@pytest.fixture
def box(engine):
    """A fresh work/ folder with tree/, noimg/ and empty/ for one case."""
    sandbox = Sandbox(engine)
    engine.last_run = None
    yield sandbox
    sandbox.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # A failing case shows what the engine last wrote to stderr.
    outcome = yield
    report = outcome.get_result()
    engine = item.funcargs.get("engine") if hasattr(item, "funcargs") else None
    if report.failed and engine is not None and engine.last_run:
        args, rc, err = engine.last_run
        if err:
            report.sections.append(
                ("engine stderr",
                 f"last run {args} (exit code {rc}):\n"
                 f"{err.decode('utf-8', 'replace')[:2000]}"))
