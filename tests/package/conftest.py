"""pytest set-up for the package suite: which release builds to pack."""

import pytest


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
