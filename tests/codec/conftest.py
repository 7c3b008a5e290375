"""pytest set-up for the codec suite: which driver, how to start it."""

import os
import shutil

import pytest

from codec_support import Codec, Pictures


def pytest_addoption(parser):
    parser.addoption("--tool", required=True,
                     help="the built codec driver (encode_scaled)")
    parser.addoption("--poster-tool", default="",
                     help="the built video driver (poster_frame)")
    parser.addoption("--runner", default="",
                     help="what starts it (wine for the Windows build)")


@pytest.fixture(scope="session")
def codec(pytestconfig):
    found = Codec(pytestconfig.getoption("tool"),
                  pytestconfig.getoption("runner"))
    if not os.path.isfile(found.path):
        pytest.exit(f"codec driver not found: {found.path}", returncode=2)
    for tool in ("convert", "exiftool"):
        if shutil.which(tool) is None:
            pytest.exit(f"{tool} not found (apt-get install imagemagick "
                        "libimage-exiftool-perl)", returncode=2)
    return found


@pytest.fixture(scope="session")
def pictures(tmp_path_factory):
    """The fixture pictures, made once for the session."""
    return Pictures(tmp_path_factory.mktemp("pictures"))


@pytest.fixture
def out(tmp_path):
    return tmp_path / "out.jpg"
