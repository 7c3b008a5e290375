"""Where the page lands decides how its image addresses begin: nothing
before them in the source folder, a relative way there from anywhere else,
the source folder's file: URL where no relative way exists."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from cli_support import native_only, read_page

MANIFEST = re.compile(rb"^manifest\.push\(\{s:'([^']*)',a:'([^']*)'", re.M)
BASE = re.compile(rb"^var imageBase='([^']*)';\r$", re.M)


def addresses(page):
    return {a.decode(): s.decode() for s, a in MANIFEST.findall(page)}


def run_ok(engine, args, cwd):
    rc, out, err = engine.run(["-q", *args], cwd=cwd)
    assert rc == 0, (out + err).decode("utf-8", "replace")


# [case, where the engine runs (under work/), -s, -o, page (under work/),
#  expected base]
PLACES = [
    ("source folder, -s .", "tree", ".", "index.html", "tree/index.html", ""),
    ("source folder, full -s", "tree", "<tree>", "index.html",
     "tree/index.html", ""),
    ("parent", ".", "tree", "index.html", "index.html", "tree/"),
    ("parent through -o ..", "tree", ".", "../up.html", "up.html", "tree/"),
    ("sibling", "noimg", "../tree", "g.html", "noimg/g.html", "../tree/"),
    ("deeper", "tree/trip/day1", "<tree>", "x.html", "tree/trip/day1/x.html",
     "../../"),
]


@pytest.mark.parametrize("case,cwd,src,out,page,base", PLACES,
                         ids=[p[0] for p in PLACES])
def test_addresses_lead_from_the_page_to_the_images(engine, box, case, cwd,
                                                    src, out, page, base):
    src = src.replace("<tree>", engine.native_path(box.tree))
    src = src.replace("/", engine.sep)
    out = out.replace("/", engine.sep)
    run_ok(engine, ["-s", src, "-o", out, "-p", "50"],
           os.path.join(box.work, cwd))
    data = read_page(os.path.join(box.work, page))
    found = addresses(data)
    assert found["top"] == base + "top.png"
    assert found["c"] == base + "trip/day1/c.png"
    assert found["가을"] == base + "사진/가을.png"
    assert found["my photo"] == base + "with space/my photo.png"
    # The copy script gets the same base; a page beside its images none.
    assert BASE.findall(data) == ([base.encode()] if base else [])


def check_page_beside_its_images(engine, box, src):
    run_ok(engine, ["-s", src, "-o", "index.html"], box.tree)
    data = read_page(os.path.join(box.tree, "index.html"))
    assert addresses(data)["c"] == "trip/day1/c.png"
    assert BASE.findall(data) == []


@native_only
def test_a_link_to_the_page_folder_is_the_page_folder(engine, box):
    os.symlink("tree", os.path.join(box.work, "link"))
    check_page_beside_its_images(engine, box, "../link")


def test_case_of_the_source_folder_does_not_matter_on_windows(engine, box):
    if not engine.wine:
        pytest.skip("case-insensitive folders are a Windows rule")
    check_page_beside_its_images(engine, box,
                                 engine.native_path(box.tree).upper())


def test_another_drive_gets_the_source_folders_file_url(engine, box):
    if not engine.wine:
        pytest.skip("drives are a Windows matter")
    env = dict(os.environ, WINEDEBUG="-all")
    drive_c = subprocess.run(["winepath", "-u", "C:\\"], env=env,
                             stdout=subprocess.PIPE, check=True
                             ).stdout.decode().strip()
    far = tempfile.mkdtemp(prefix="vistrane-cli-c-", dir=drive_c)
    try:
        page = os.path.join(far, "index.html")
        out = "C:\\" + os.path.basename(far) + "\\index.html"
        run_ok(engine, ["-s", engine.native_path(box.tree), "-o", out],
               box.work)
        data = read_page(page)
        # Z:\tmp\vistrane-cli-...\work\tree as a file: URL.
        tree_url = "file:///" + engine.native_path(box.tree).replace(
            "\\", "/") + "/"
        assert addresses(data)["c"] == tree_url + "trip/day1/c.png"
        assert BASE.findall(data) == [tree_url.encode()]
    finally:
        shutil.rmtree(far, ignore_errors=True)


@native_only
def test_names_that_are_not_utf8_keep_their_bytes_in_the_address(engine, box):
    folder = os.path.join(box.work, "latin")
    os.makedirs(os.fsencode(folder) + b"/d\xe9j\xe0")
    open(os.fsencode(folder) + b"/d\xe9j\xe0/caf\xe9.png", "wb").close()
    run_ok(engine, ["-s", ".", "-o", "index.html"], folder)
    data = read_page(os.path.join(folder, "index.html"))
    data.decode("utf-8")  # the page itself is UTF-8 throughout
    assert MANIFEST.findall(data) == [
        (b"d%E9j%E0/caf%E9.png", "caf\ufffd".encode())]
    assert ("n:'caf\ufffd.png',r:'d\ufffdj\ufffd'".encode()) in data


@native_only
def test_a_page_sent_to_standard_output_keeps_addresses_as_they_are(engine,
                                                                    box):
    # The shell puts the page where it likes; only the source folder is known.
    rc, out, err = engine.run(["-q", "-s", ".", "-o", "/dev/stdout"],
                              cwd=box.tree)
    assert rc == 0, err
    assert addresses(out)["c"] == "trip/day1/c.png"
    assert BASE.findall(out) == []
