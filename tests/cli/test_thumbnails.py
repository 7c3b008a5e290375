"""--thumbnails on real photographs: the copies beside the page, made with
ImageMagick and exiftool at test time, checked by ImageMagick's own reading
of the results. The Windows build runs the same cases through Wine, where
the Windows Imaging Component makes the copies (a TIFF instead of a HEIC:
Wine has no HEIF codec)."""

import os
import re
import shutil
import signal
import subprocess
import time

import pytest

from cli_support import ENGLISH_ENV, KOREAN_ENV, check, decode_lines, mask, \
    native_only, read_page

pytestmark = pytest.mark.skipif(
    not shutil.which("convert") or not shutil.which("exiftool"),
    reason="ImageMagick and exiftool make the photos")

COPY_NAME = re.compile(r"^[gv][0-9a-f]{16}\.jpg$")
# What the engine keeps in a folder of copies beside the copies: the marker
# that says the folder is its own, and the file runs take turns by.
ENGINE_FILES = {"vistrane-copies.txt", "vistrane-copies.lock"}


def copy_names(folder):
    """The copies in the folder, sorted."""
    return sorted(n for n in os.listdir(folder) if COPY_NAME.match(n))


def magick(*args):
    subprocess.run(["convert", *args], check=True, capture_output=True)


def identify(path, fmt):
    return subprocess.run(["identify", "-format", fmt, path], check=True,
                          capture_output=True, text=True).stdout


def colour_at(path, x_fraction, y_fraction):
    """'red', 'blue' or what else the pixel at that place is closest to."""
    width, height = (int(v) for v in identify(path, "%w %h").split())
    x = min(width - 1, int(width * x_fraction))
    y = min(height - 1, int(height * y_fraction))
    text = subprocess.run(
        ["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
        check=True, capture_output=True, text=True).stdout
    numbers = [float(n) for n in re.findall(r"[\d.]+", text)[:3]]
    if "%" in text:
        numbers = [n * 2.55 for n in numbers]
    r, g, b = numbers
    if r > 150 and b < 100:
        return "red"
    if b > 150 and r < 100:
        return "blue"
    return text


def photo(path, width=800, height=400, orientation=None):
    """A JPEG whose stored top half is red and bottom half blue."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    magick("-size", f"{width}x{height // 2}", "xc:red",
           "-size", f"{width}x{height - height // 2}", "xc:blue",
           "-append", "-quality", "90", path)
    if orientation is not None:
        subprocess.run(["exiftool", "-q", "-overwrite_original",
                        f"-Orientation#={orientation}", path], check=True)


def run(engine, box, src, *extra, env=None):
    page = os.path.join(src, "index.html")
    rc, out, err = engine.run(
        ["-s", engine.native_path(src), "-o", engine.native_path(page),
         "-e", "jpg,png,heic,tif", *extra], box.work, env or ENGLISH_ENV)
    return rc, mask(decode_lines(engine, out)), page


def manifest(page_bytes):
    """{name: record text} of the page's manifest records."""
    records = {}
    for line in page_bytes.decode("utf-8").splitlines():
        m = re.match(r"manifest\.push\(\{(.*)\}\);$", line)
        if m:
            fields = dict(re.findall(r"(\w):'([^']*)'", m.group(1)))
            records[fields["a"]] = fields
    return records


def grid_copies(record):
    """The names of a record's grid copies: its thumbnail and the denser
    one its srcset (x) offers."""
    names = {os.path.basename(record["g"])}
    for candidate in record.get("x", "").split(","):
        if candidate.strip():
            names.add(os.path.basename(candidate.split()[0]))
    return names


def copies_in(folder):
    """{name: (size, modification time in ns)} of the folder's files, but
    the engine's marker and lock."""
    return {name: (os.stat(os.path.join(folder, name)).st_size,
                   os.stat(os.path.join(folder, name)).st_mtime_ns)
            for name in os.listdir(folder) if name not in ENGINE_FILES}


def test_thumbnails_are_upright_squares_of_twice_the_size(engine, box):
    src = os.path.join(box.base, "photos")
    # Upright, each shows red where the arrow of its orientation points.
    cases = {1: ("red", "blue", 0.5, 0.25, 0.5, 0.75),
             3: ("blue", "red", 0.5, 0.25, 0.5, 0.75),
             6: ("blue", "red", 0.25, 0.5, 0.75, 0.5),
             8: ("red", "blue", 0.25, 0.5, 0.75, 0.5)}
    for orientation in cases:
        photo(os.path.join(src, f"o{orientation}.jpg"), orientation=orientation)
    rc, lines, page = run(engine, box, src, "--thumbnails", "-t", "120")
    check(rc == 0, f"exit code {rc}: {lines}")
    records = manifest(read_page(page))
    for orientation, (first, second, x1, y1, x2, y2) in cases.items():
        record = records[f"o{orientation}"]
        check(record["s"] == f"o{orientation}.jpg",
              f"the viewer opens the original: {record}")
        thumbnail = os.path.join(src, record["g"])
        check(record["g"].startswith("index_files/")
              and COPY_NAME.match(os.path.basename(record["g"])),
              f"orientation {orientation}: {record}")
        check(identify(thumbnail, "%m %w %h") == "JPEG 240 240",
              f"orientation {orientation}: "
              f"{identify(thumbnail, '%m %w %h')}")
        seen = (colour_at(thumbnail, x1, y1), colour_at(thumbnail, x2, y2))
        check(seen == (first, second),
              f"orientation {orientation}: {seen}, not {(first, second)}")
        check(os.path.getsize(thumbnail) < 20000, "a thumbnail is small")


def test_a_second_run_rewrites_nothing_and_a_change_replaces_only_its_copy(
        engine, box):
    src = os.path.join(box.base, "photos")
    for name in ("a.jpg", "sub/b.jpg", "sub/c.jpg"):
        photo(os.path.join(src, name))
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"first run: exit code {rc}")
    folder = os.path.join(src, "index_files")
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("the user's own file")
    first = copies_in(folder)
    first_page = read_page(page)
    time.sleep(0.05)
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"second run: exit code {rc}")
    check(copies_in(folder) == first, "the second run rewrote copies")
    check(read_page(page) == first_page, "the page changed")
    check("[TS] Thumbnails: 3/3" in lines, f"progress line: {lines}")
    check(not any("index_files" in line for line in lines if "Scanning"
                  not in line), f"copies taken for images: {lines}")

    old = manifest(first_page)
    photo(os.path.join(src, "sub/b.jpg"), width=600)  # edited
    os.remove(os.path.join(src, "sub/c.jpg"))         # deleted
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"third run: exit code {rc}")
    new = manifest(read_page(page))
    now = copies_in(folder)
    check(new["a"]["g"] == old["a"]["g"]
          and now[os.path.basename(old["a"]["g"])]
          == first[os.path.basename(old["a"]["g"])],
          "the unchanged photo's copy was rewritten")
    check(new["b"]["g"] != old["b"]["g"], "the edited photo kept its copy")
    check(len(grid_copies(new["a"])) == 2, f"no denser copy: {new['a']}")
    check(sorted(now) == sorted(grid_copies(new["a"]) | grid_copies(new["b"])
                                | {"notes.txt"}),
          f"stale copies left or others removed: {sorted(now)}")


def test_a_second_run_over_hundreds_of_photos_sees_each_new_time(engine, box):
    """Enough photos that their sizes and times are read on several threads
    while the copies folder is listed: a photo saved again (a new time
    alone) gets a new copy that the page names; one replaced by another of
    the same size and time keeps its copy, the known limit."""
    src = os.path.join(box.base, "photos")
    names = [f"f{i % 7}/p{i}.jpg" for i in range(300)]
    first = os.path.join(src, names[0])
    photo(first, width=80, height=40)
    for name in names[1:]:
        os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
        shutil.copyfile(first, os.path.join(src, name))
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"first run: exit code {rc}")
    folder = os.path.join(src, "index_files")
    before = copies_in(folder)
    old = manifest(read_page(page))

    touched = {"p3", "p250"}
    for stem in touched:
        path = os.path.join(src, f"f{int(stem[1:]) % 7}", f"{stem}.jpg")
        status = os.stat(path)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns + 10**10))
    same = os.path.join(src, "f5", "p5.jpg")
    status = os.stat(same)
    with open(same, "r+b") as f:
        f.seek(status.st_size - 3)
        f.write(b"\x00")
    os.utime(same, ns=(status.st_atime_ns, status.st_mtime_ns))

    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"second run: exit code {rc}")
    new = manifest(read_page(page))
    now = copies_in(folder)
    check(sorted(new) == sorted(old), "the page lost or gained photos")
    for key, record in new.items():
        stem = key.rsplit(".", 1)[0]
        if stem in touched:
            check(grid_copies(record).isdisjoint(grid_copies(old[key])),
                  f"{key} saved again kept its copy")
        else:
            check(record["g"] == old[key]["g"], f"{key} got a new copy")
        for name in grid_copies(record):
            check(name in now, f"{key}: the page names a missing {name}")
            if stem not in touched:
                check(now[name] == before[name], f"{key}: {name} rewritten")
    check(len(now) == len(before),
          f"{len(before)} copies before, {len(now)} after")


def test_formats_browsers_cannot_show_get_a_viewer_copy(engine, box):
    src = os.path.join(box.base, "photos")
    os.makedirs(src)
    # Wine's codecs read TIFF but not HEIF.
    name = "wide.tif" if engine.wine else "wide.heic"
    magick("-size", "3000x1000", "gradient:red-blue", os.path.join(src, name))
    photo(os.path.join(src, "plain.jpg"))
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    records = manifest(read_page(page))
    wide = records["wide"]
    check(wide["s"].startswith("index_files/v"), f"viewer copy: {wide}")
    copy = os.path.join(src, wide["s"])
    check(identify(copy, "%m %w %h") == "JPEG 2560 853",
          f"viewer copy: {identify(copy, '%m %w %h')}")
    check("v" not in "".join(os.path.basename(r["s"])[0]
                             for r in records.values()
                             if r["a"] == "plain"),
          "a JPEG needs no viewer copy")
    check(records["plain"]["s"] == "plain.jpg", f"{records['plain']}")


def test_without_the_option_nothing_is_made_and_one_line_says_why(
        engine, box):
    src = os.path.join(box.base, "photos")
    os.makedirs(src)
    magick("-size", "64x64", "xc:red", os.path.join(src, "a.tif"))
    magick("-size", "64x64", "xc:red", os.path.join(src, "b.tif"))
    photo(os.path.join(src, "c.jpg"))
    for env, line in (
            (ENGLISH_ENV,
             "[TS] [Warning] Browsers cannot show some files found (HEIC, "
             "HEIF, TIFF, JPEG XL); --thumbnails makes copies they show. "
             "Files: 2"),
            (KOREAN_ENV,
             "[TS] [경고] 브라우저가 표시할 수 없는 파일이 있습니다 (HEIC, "
             "HEIF, TIFF, JPEG XL). --thumbnails 옵션이 표시 가능한 사본을 "
             "만듭니다. 파일 수: 2")):
        rc, lines, page = run(engine, box, src, env=env)
        check(rc == 0, f"exit code {rc}")
        check(lines.count(line) == 1, f"{line!r} not once in {lines}")
        check(not os.path.exists(os.path.join(src, "index_files")),
              "a folder of copies was made without the option")
        check(b"_files" not in read_page(page), "the page names copies")


def test_a_broken_picture_falls_back_to_its_original(engine, box):
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "good.jpg"))
    with open(os.path.join(src, "good.jpg"), "rb") as f:
        whole = f.read()
    with open(os.path.join(src, "cut.jpg"), "wb") as f:
        f.write(whole[:len(whole) // 3])
    with open(os.path.join(src, "text.jpg"), "wb") as f:
        f.write(b"not a picture at all\n")
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    records = manifest(read_page(page))
    check("g" in records["good"], f"{records['good']}")
    for name in ("cut", "text"):
        check("g" not in records[name] and records[name]["s"] == f"{name}.jpg",
              f"{name}: {records[name]}")
        warning = [line for line in lines if line.startswith(
            f"[TS] [Warning] No thumbnail, the original is shown: {name}.jpg")]
        check(len(warning) == 1, f"{name}: no warning in {lines}")
    check(sorted(copy_names(os.path.join(src, "index_files"))) ==
          sorted(grid_copies(records["good"])),
          "a copy of a broken picture was written")


@native_only
def test_an_interrupted_run_leaves_only_whole_copies(engine, box):
    src = os.path.join(box.base, "photos")
    for k in range(48):
        photo(os.path.join(src, f"p{k:02}.jpg"), width=2400, height=1600)
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    for ending in (signal.SIGINT, signal.SIGKILL):
        shutil.rmtree(folder, ignore_errors=True)
        process = subprocess.Popen(
            [engine.path, "-s", src, "-o", page, "-e", "jpg", "--thumbnails"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline and (
                not os.path.isdir(folder) or len(copy_names(folder)) < 4):
            time.sleep(0.005)
        process.send_signal(ending)
        process.wait(timeout=30)
        for name in os.listdir(folder):
            if COPY_NAME.match(name):
                with open(os.path.join(folder, name), "rb") as f:
                    data = f.read()
                check(data.startswith(b"\xff\xd8") and data.endswith(b"\xff\xd9"),
                      f"{ending.name}: {name} is not a whole JPEG")
            else:
                check(name in ENGINE_FILES or (name.startswith(".vistrane-")
                                               and name.endswith(".tmp")),
                      f"{ending.name}: stray file {name}")
        rc, _, _ = run(engine, box, src, "--thumbnails")
        check(rc == 0, f"{ending.name}: the next run failed ({rc})")
        left = sorted(set(os.listdir(folder)) - ENGINE_FILES)
        # Two grid copies of each photo: the thumbnail and the denser one.
        check(len(left) == 96 and all(COPY_NAME.match(n) for n in left),
              f"{ending.name}: after the next run {left[:5]}...")


@native_only
def test_a_full_disk_under_the_copies_keeps_the_old_page(engine, box):
    root = os.path.join(box.base, "small")
    os.makedirs(root)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=320k",
                              "tmpfs", root], capture_output=True)
    if mounted.returncode != 0:
        pytest.skip("no tmpfs mount here (needs root)")
    try:
        src = os.path.join(box.base, "photos")
        os.makedirs(src)
        # Noise compresses badly: a few 1200 px copies fill the disk.
        magick("-size", "1600x1600", "plasma:", "-quality", "95",
               os.path.join(src, "n00.jpg"))
        for k in range(1, 12):
            shutil.copy(os.path.join(src, "n00.jpg"),
                        os.path.join(src, f"n{k:02}.jpg"))
        page = os.path.join(root, "index.html")
        with open(page, "wb") as f:
            f.write(b"<!DOCTYPE html>the old page")
        rc, out, err = engine.run(
            ["-s", src, "-o", page, "-e", "jpg", "--thumbnails", "-t", "600"],
            box.work, ENGLISH_ENV)
        lines = mask(decode_lines(engine, out))
        check(rc == 3, f"exit code {rc}: {lines}")
        check(lines[-1] == "[TS] [Error] Failed to create HTML file.",
              f"last line {lines[-1]!r}")
        check(b"cannot write " in err and b"index_files" in err,
              f"stderr: {err!r}")
        with open(page, "rb") as f:
            check(f.read() == b"<!DOCTYPE html>the old page",
                  "the old page was replaced")
    finally:
        subprocess.run(["umount", root], capture_output=True)


def test_a_page_that_cannot_be_replaced_keeps_the_copies_it_shows(engine, box):
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"first run: exit code {rc}")
    old_page = read_page(page)
    old_copy = os.path.join(src, manifest(old_page)["a"]["g"])
    photo(os.path.join(src, "a.jpg"), width=600)  # edited
    os.chmod(page, 0o444)                          # and the page read-only
    try:
        rc, _, _ = run(engine, box, src, "--thumbnails")
        check(rc == 3, f"read-only page: exit code {rc}")
        check(read_page(page) == old_page, "the old page was replaced")
        check(os.path.isfile(old_copy), "the old page lost its thumbnail")
    finally:
        os.chmod(page, 0o644)
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"third run: exit code {rc}")
    check(not os.path.exists(old_copy), "the stale copy stayed")
    check(os.path.isfile(os.path.join(src, manifest(read_page(page))["a"]["g"])),
          "the new copy is missing")


@native_only
def test_a_page_behind_a_link_gets_its_copies_where_it_lands(engine, box):
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    elsewhere = os.path.join(box.base, "site")
    os.makedirs(elsewhere)
    real = os.path.join(elsewhere, "Gallery.HTML")
    with open(real, "wb") as f:
        f.write(b"<!DOCTYPE html>old")
    link = os.path.join(src, "index.html")
    os.symlink(real, link)
    rc, lines, _ = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    check(os.path.islink(link), "the link was replaced")
    record = manifest(read_page(real))["a"]
    # Opened by either name, the page finds its copy.
    check(record["g"].startswith("../site/Gallery_files/"), f"{record}")
    for opened_from in (src, elsewhere):
        check(os.path.isfile(os.path.join(opened_from, record["g"])),
              f"the copy is not found from {opened_from}")
    check(not os.path.exists(os.path.join(src, "index_files")),
          "a folder was made beside the link")


@native_only
def test_two_runs_at_once_on_one_page_both_finish_with_whole_copies(
        engine, box):
    src = os.path.join(box.base, "photos")
    for k in range(24):
        photo(os.path.join(src, f"p{k:02}.jpg"), width=1600, height=1200)
    page = os.path.join(src, "index.html")
    runs = [subprocess.Popen(
        [engine.path, "-q", "-s", src, "-o", page, "-e", "jpg",
         "--thumbnails"], stderr=subprocess.PIPE) for _ in range(2)]
    for process in runs:
        _, err = process.communicate(timeout=120)
        check(process.returncode == 0,
              f"exit code {process.returncode}: {err!r}")
    folder = os.path.join(src, "index_files")
    names = sorted(set(os.listdir(folder)) - ENGINE_FILES)
    check(len(names) == 48 and all(COPY_NAME.match(n) for n in names),
          f"{len(names)} files: {names[:4]}...")
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        check(data.startswith(b"\xff\xd8") and data.endswith(b"\xff\xd9"),
              f"{name} is not a whole JPEG")
    check(all(grid_copies(r) <= set(names)
              for r in manifest(read_page(page)).values()),
          "the page names a copy that is not there")


def test_a_format_without_a_decoder_is_named_once_and_shown_as_it_is(
        engine, box):
    if not engine.wine:
        pytest.skip("this system decodes HEIC; Wine has no HEIF codec")
    src = os.path.join(box.base, "photos")
    os.makedirs(src)
    for name in ("a.heic", "b.heic"):
        magick("-size", "320x240", "gradient:red-blue", os.path.join(src, name))
    photo(os.path.join(src, "c.jpg"))
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    warning = ("[TS] [Warning] No decoder on this system, originals are shown "
               "(HEIC/HEIF on Windows needs the HEIF Image Extensions): "
               "heic: 2")
    check(lines.count(warning) == 1, f"{warning!r} not once in {lines}")
    records = manifest(read_page(page))
    for name in ("a", "b"):
        check(records[name]["s"] == f"{name}.heic" and "g" not in records[name],
              f"{records[name]}")
    check("g" in records["c"], f"{records['c']}")


def embed_preview(path, preview):
    subprocess.run(["exiftool", "-q", "-overwrite_original",
                    f"-ThumbnailImage<={preview}", path], check=True)


def test_copies_come_from_a_serving_preview_unless_previews_are_off(
        engine, box):
    """The preview shows the photo's halves the other way round, so a
    copy's colours tell which of the two it was made from."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "camera.jpg"), width=1600, height=900)
    preview = os.path.join(box.base, "preview.jpg")
    magick(os.path.join(src, "camera.jpg"), "-resize", "640x360!", "-flip",
           preview)
    embed_preview(os.path.join(src, "camera.jpg"), preview)
    small = os.path.join(box.base, "small.jpg")
    photo(os.path.join(src, "small-preview.jpg"), width=1600, height=900)
    magick(preview, "-resize", "160x90!", small)
    embed_preview(os.path.join(src, "small-preview.jpg"), small)
    made = {}
    for form, extra in (("previews", ()), ("photos", ("--no-previews",))):
        rc, lines, page = run(engine, box, src, "--thumbnails", *extra)
        check(rc == 0, f"{form}: exit code {rc}: {lines}")
        records = manifest(read_page(page))
        made[form] = records
        for name, from_preview in (("camera", form == "previews"),
                                   ("small-preview", False)):
            for copy in grid_copies(records[name]):
                top = colour_at(os.path.join(src, "index_files", copy), 0.5,
                                0.25)
                check(top == ("blue" if from_preview else "red"),
                      f"{form}: {name} {copy} shows {top} on top")
    check(not grid_copies(made["previews"]["camera"])
          & grid_copies(made["photos"]["camera"]),
          "copies made without previews kept the names of those made with")
    check("  --no-previews" in lines, f"settings lines: {lines}")
