"""--thumbnails on folders as they really are: many small photos at once,
pictures whose headers lie or are huge, names that are no regular file,
files that are no picture. Each stage is one table; every run must end, exit
0, and show each picture either by its copy or by its original with one
warning that carries that file's own reason."""

import os
import re
import shutil
import subprocess

import pytest

from cli_support import ENGLISH_ENV, check, decode_lines, mask, native_only, \
    read_page

pytestmark = pytest.mark.skipif(
    not shutil.which("convert"), reason="ImageMagick makes the photos")

WARNING = "[TS] [Warning] No thumbnail, the original is shown: "


def magick(*args):
    subprocess.run(["convert", *[str(a) for a in args]], check=True,
                   capture_output=True)


def manifest(page_bytes):
    """{name: record fields} of the page's manifest records."""
    records = {}
    for line in page_bytes.decode("utf-8").splitlines():
        m = re.match(r"manifest\.push\(\{(.*)\}\);$", line)
        if m:
            fields = dict(re.findall(r"(\w):'([^']*)'", m.group(1)))
            records[fields["a"]] = fields
    return records


def small_photos(folder, count, size="400x300"):
    """`count` JPEGs of a few different pictures (copies of twelve)."""
    os.makedirs(folder, exist_ok=True)
    bases = []
    for k in range(min(count, 12)):
        base = os.path.join(folder, f"p{k:04}.jpg")
        magick("-size", size, f"gradient:rgb({k * 20},100,200)-rgb(200,"
               f"{k * 15},60)", "-attenuate", "0.4", "+noise", "Gaussian",
               base)
        bases.append(base)
    for k in range(len(bases), count):
        shutil.copyfile(bases[k % len(bases)],
                        os.path.join(folder, f"p{k:04}.jpg"))


def run(engine, box, src, *extra, env=None, timeout=120):
    page = os.path.join(src, "index.html")
    rc, out, err = engine.run(
        ["-s", engine.native_path(src), "-o", engine.native_path(page),
         "-e", "jpg,png,heic,tif", "--thumbnails", *extra], box.work,
        env or ENGLISH_ENV)
    return rc, mask(decode_lines(engine, out)), page


# --- many workers at once ----------------------------------------------------

# (engines at once, photos each, rounds): several processes, each with a
# worker per core, compiling and freeing their scalers' code side by side.
STRESS = [
    (3, 400, 2),
    (6, 100, 3),
]


@native_only
@pytest.mark.parametrize("engines,photos,rounds", STRESS)
def test_many_workers_at_once_never_crash(engine, box, engines, photos,
                                          rounds):
    sources = [os.path.join(box.base, f"photos{k}") for k in range(engines)]
    small_photos(sources[0], photos)
    for src in sources[1:]:
        shutil.copytree(sources[0], src)
    for _ in range(rounds):
        for src in sources:
            shutil.rmtree(os.path.join(src, "index_files"), ignore_errors=True)
        runs = [subprocess.Popen(
            [engine.path, "-q", "-s", src, "-o",
             os.path.join(src, "index.html"), "-e", "jpg", "--thumbnails"],
            stderr=subprocess.PIPE) for src in sources]
        for process in runs:
            _, err = process.communicate(timeout=300)
            check(process.returncode == 0,
                  f"exit code {process.returncode}: {err[-600:]!r}")
        for src in sources:
            made = os.listdir(os.path.join(src, "index_files"))
            check(len(made) == photos, f"{len(made)} copies of {photos}")
