"""The release packages: what they hold, that their programs run and say
the project's version, that their documents' links resolve inside them,
and that packing the same build twice gives the same bytes."""

import glob
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zipfile
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(vistrane VERSION ([0-9.]+)", text).group(1)


VERSION = project_version()


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=True, **kwargs)


def pack_deb(build):
    for old in glob.glob(os.path.join(build, "packages", "vistrane_*.deb")):
        os.remove(old)
    run(["cpack", "--config", "CPackConfig.cmake"], cwd=build)
    found = glob.glob(os.path.join(build, "packages", "vistrane_*.deb"))
    assert len(found) == 1, f"cpack made {found}"
    return Path(found[0])


def pack_zip(build):
    run(["cmake", "--build", build, "--target", "windows_zip"])
    archive = Path(build, "packages", f"vistrane-{VERSION}-win64.zip")
    assert archive.is_file(), f"{archive} was not written"
    return archive


def broken_links(root):
    """Relative links of every Markdown file under root that lead nowhere."""
    broken = []
    for page in Path(root).rglob("*.md"):
        for target in re.findall(r"\]\(([^)\s]+)\)",
                                 page.read_text(encoding="utf-8")):
            if re.match(r"[a-z]+:", target) or target.startswith("#"):
                continue
            if not (page.parent / target.split("#")[0]).exists():
                broken.append(f"{page.relative_to(root)} -> {target}")
    return broken


def library_versions():
    versions = {}
    for package, name in (("jquery", "jQuery"),
                          ("magnific-popup", "Magnific Popup")):
        meta = SOURCE / "node_modules" / package / "package.json"
        versions[name] = json.loads(meta.read_text(encoding="utf-8"))["version"]
    return versions


def check_notices(text, libraries):
    for name, version in libraries.items():
        assert f"{name} {version}" in text, f"the notices lack {name} {version}"


# --- The Debian package ---------------------------------------------------

@pytest.fixture(scope="module")
def deb(linux_build):
    return pack_deb(linux_build)


@pytest.fixture(scope="module")
def deb_root(deb):
    root = tempfile.mkdtemp(prefix="vistrane-deb-")
    run(["dpkg-deb", "-x", str(deb), root])
    yield Path(root)
    shutil.rmtree(root)


def test_deb_engine_runs_and_says_the_project_version(deb, deb_root):
    engine = deb_root / "usr" / "bin" / "vistrane"
    env = dict(os.environ, LC_ALL="C.UTF-8")
    assert run([str(engine), "-v"], env=env).stdout == VERSION.encode()
    help_text = run([str(engine), "-h"], env=env).stdout.decode()
    assert help_text.startswith(f"Vistrane v{VERSION}\n"), help_text[:80]
    assert "--report-theme" in help_text
    assert deb.name == f"vistrane_{VERSION}_amd64.deb"


def test_deb_holds_man_page_docs_and_notices(deb_root):
    man = gzip.decompress((deb_root / "usr/share/man/man1/vistrane.1.gz")
                          .read_bytes()).decode("utf-8")
    assert f'"Vistrane {VERSION}"' in man.splitlines()[0]
    docs = deb_root / "usr/share/doc/vistrane"
    changelog = gzip.decompress((docs / "changelog.gz").read_bytes()).decode()
    assert changelog.startswith(f"vistrane ({VERSION}) "), changelog[:80]
    copyright_text = (docs / "copyright").read_text(encoding="utf-8")
    assert "MIT License" in copyright_text and "THIRD-PARTY-NOTICES" in \
        copyright_text
    for name in ("README.md", "LICENSE", "THIRD-PARTY-NOTICES.txt"):
        assert (docs / name).is_file(), f"{name} is not installed"
    notices = (docs / "THIRD-PARTY-NOTICES.txt").read_text(encoding="utf-8")
    check_notices(notices, library_versions())
    assert "mimalloc" in notices
    assert broken_links(docs) == []


def test_deb_depends_on_what_the_engine_links(deb, deb_root):
    depends = run(["dpkg-deb", "-f", str(deb), "Depends"]).stdout.decode()
    needed = run(["readelf", "-d", str(deb_root / "usr/bin/vistrane")]
                 ).stdout.decode()
    assert "libc6" in depends
    if "libmimalloc" in needed:
        assert "libmimalloc" in depends, depends
    # Loaded at run time for --thumbnails, so never in the dynamic section.
    assert "libvips" in depends, depends
    # FFmpeg's libraries too, for the videos' posters only: recommended.
    recommends = run(["dpkg-deb", "-f", str(deb), "Recommends"]
                     ).stdout.decode()
    for library in ("libavformat", "libavcodec", "libavutil", "libswscale"):
        assert library in recommends, recommends
    if shutil.which("apt-get"):
        # What apt would do on this machine, without doing it.
        plan = subprocess.run(["apt-get", "install", "-s", str(deb.resolve())],
                              capture_output=True, text=True)
        assert plan.returncode == 0, plan.stdout + plan.stderr


@pytest.mark.skipif(not shutil.which("lintian"), reason="lintian not installed")
def test_deb_is_accepted_by_lintian(deb):
    # Errors and warnings fail; of the notes, those about hardening too.
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "-I",
                             "--tag-display-limit", "0", str(deb)],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines()
            if re.match(r"[EWI]: ", line)]
    assert result.returncode == 0, "\n".join(tags) + result.stderr
    assert not [t for t in tags if " hardening-" in t], tags


def test_deb_packs_to_the_same_bytes_twice(linux_build, deb):
    first = deb.read_bytes()
    # New time stamps on every input must not reach the package.
    for name in ("engine/vistrane", "man/vistrane.1"):
        os.utime(Path(linux_build, name))
    assert pack_deb(linux_build).read_bytes() == first


# --- The Windows zip ------------------------------------------------------

@pytest.fixture(scope="module")
def zip_path(windows_build):
    return pack_zip(windows_build)


def fixed_version(image):
    """FILEVERSION and PRODUCTVERSION of a program's version block."""
    at = image.index(struct.pack("<I", 0xFEEF04BD))
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from(
        "<4I", image, at + 8)
    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls)


def version_string(image, key):
    wide = lambda text: text.encode("utf-16-le")
    match = re.search(re.escape(wide(key) + b"\0\0") + b"(?:\0\0)?((?:[^\0]\0)+)\0\0",
                      image)
    assert match, f"no {key} in the version block"
    return match.group(1).decode("utf-16-le")


def test_zip_holds_the_programs_and_their_documents(zip_path):
    top = f"vistrane-{VERSION}-win64/"
    with zipfile.ZipFile(zip_path) as z:
        names = sorted(z.namelist())
        notices = z.read(top + "THIRD-PARTY-NOTICES.txt").decode("utf-8")
        with tempfile.TemporaryDirectory() as unpacked:
            z.extractall(unpacked)
            assert broken_links(Path(unpacked, top)) == []
    assert names == sorted(top + name for name in (
        "vistrane.exe", "vistrane-gui.exe", "README.md", "LICENSE",
        "THIRD-PARTY-NOTICES.txt", "docs/windows-users.md",
        "docs/form-en.png", "docs/gallery.png"))
    check_notices(notices, library_versions())
    assert "winpthreads" in notices


def test_zip_programs_carry_the_project_version(zip_path):
    numbers = tuple(int(n) for n in VERSION.split(".")) + (0,) * 4
    numbers = numbers[:4]
    top = f"vistrane-{VERSION}-win64/"
    with zipfile.ZipFile(zip_path) as z:
        for program, identity in (("vistrane.exe", "Engine"),
                                  ("vistrane-gui.exe", "Gui")):
            image = z.read(top + program)
            assert fixed_version(image) == (numbers, numbers), program
            for key in ("FileVersion", "ProductVersion"):
                assert version_string(image, key) == VERSION, (program, key)
            manifest = re.search(
                rb'name="Vistrane\.' + identity.encode() + rb'" version="([0-9.]+)"',
                image)
            assert manifest and manifest.group(1).decode() == \
                ".".join(map(str, numbers)), program


def test_zip_engine_says_the_project_version(zip_path, wine_env):
    with tempfile.TemporaryDirectory() as unpacked:
        with zipfile.ZipFile(zip_path) as z:
            z.extractall(unpacked)
        engine = Path(unpacked, f"vistrane-{VERSION}-win64", "vistrane.exe")
        out = run(["wine", str(engine), "-v"], env=wine_env).stdout
    assert out == VERSION.encode()


def test_zip_packs_to_the_same_bytes_after_a_relink(windows_build, zip_path):
    first = zip_path.read_bytes()
    for program in ("engine/vistrane.exe", "frontend/win32/vistrane-gui.exe"):
        os.remove(Path(windows_build, program))
    assert pack_zip(windows_build).read_bytes() == first
