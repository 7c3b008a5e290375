"""The layer suite's options: the project's layer rules and a compiler."""

import pytest


def pytest_addoption(parser):
    parser.addoption("--layers", required=True, help="cmake/Layers.cmake")
    parser.addoption("--cxx", required=True, help="the C++ compiler to use")


@pytest.fixture(scope="session")
def layers(pytestconfig):
    return pytestconfig.getoption("layers")


@pytest.fixture(scope="session")
def cxx(pytestconfig):
    return pytestconfig.getoption("cxx")
