"""pytest set-up for the package suite: which release builds to pack."""

import pytest


def pytest_addoption(parser):
    parser.addoption("--linux-build", default="",
                     help="the release-linux build folder (Debian package)")
    parser.addoption("--windows-build", default="",
                     help="the release-windows build folder (zip)")


@pytest.fixture(scope="session")
def linux_build(pytestconfig):
    folder = pytestconfig.getoption("linux_build")
    if not folder:
        pytest.skip("no --linux-build given")
    return folder


@pytest.fixture(scope="session")
def windows_build(pytestconfig):
    folder = pytestconfig.getoption("windows_build")
    if not folder:
        pytest.skip("no --windows-build given")
    return folder
