"""pytest set-up for the package suite: which release builds to pack."""

import os
import shutil
import sys

import pytest

# The Wine session helper is shared with the other Wine suites.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wine_session  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--linux-build", default="",
                     help="the release-linux build folder (Debian package)")
    parser.addoption("--windows-build", default="",
                     help="the release-windows build folder (zip)")


def build_folder(pytestconfig, option):
    folder = pytestconfig.getoption(option)
    if not folder:
        pytest.skip(f"no --{option.replace('_', '-')} given")
    return folder


@pytest.fixture(scope="session")
def linux_build(pytestconfig):
    return build_folder(pytestconfig, "linux_build")


@pytest.fixture(scope="session")
def windows_build(pytestconfig):
    return build_folder(pytestconfig, "windows_build")


@pytest.fixture(scope="session")
def wine_env(windows_build):
    """The environment for Wine programs: a prefix of this suite's own in
    the Windows build, its session started once for the whole suite."""
    if not shutil.which("wine"):
        pytest.skip("wine not installed")
    env = wine_session.environment(os.path.join(windows_build, "wine",
                                                "package", "prefix"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if not wine_session.start(env):
        pytest.fail("cannot start a Wine session for the package suite")
    yield env
    wine_session.stop(env)
