"""The scan on real trees: the listing order, folder links that fan out or
loop, names a POSIX system allows, and folders deeper than PATH_MAX."""

import os
import re

from cli_support import (EN, check, decode_lines, mask, native_only,
                         read_page)

MANIFEST = re.compile(rb"manifest\.push\(\{s:'([^']*)'")


def page_images(path):
    """Image addresses in page order."""
    return [m.decode("utf-8") for m in MANIFEST.findall(read_page(path))]


def run_ok(engine, box, source, page):
    rc, out, _ = engine.run(["-s", source, "-o", page], box.work)
    lines = mask(decode_lines(engine, out))
    check(rc == 0, f"exit code {rc}: {lines}")
    # The page lies in the working folder, so its links lead into the
    # source folder first; the order is what is compared.
    prefix = source.replace("\\", "/").rstrip("/") + "/"
    return lines, [i[len(prefix):] if i.startswith(prefix) else i
                   for i in page_images(os.path.join(box.work, page))]


def touch(*parts):
    open(os.path.join(*parts), "wb").close()


def link(target, *parts):
    os.symlink(target, os.path.join(*parts), target_is_directory=True)


@native_only
def test_posix_lists_in_the_order_windows_users_see(engine, box):
    """Ordinal order of the upper-cased UTF-16 names, a subfolder where its
    entry falls: the same page a Windows build makes of the tree."""
    root = os.path.join(box.work, "order")
    os.makedirs(os.path.join(root, "Mid"))
    names = ["img10.png", "IMG2.png", "img2.png", "Img1.png", "zebra.png",
             "éclair.png", "ÿ.png", "한글.png", "가.png", "_u.png", "A.png"]
    for name in names:
        touch(root, name)
    touch(root, "Mid", "m.png")
    lines, images = run_ok(engine, box, "order", "o.html")
    check(images == ["A.png", "Img1.png", "img10.png", "IMG2.png",
                     "img2.png", "Mid/m.png", "zebra.png", "_u.png",
                     "éclair.png", "ÿ.png", "가.png", "한글.png"],
          f"page order: {images}")
    scanning = [l for l in lines if l.startswith("[TS] " + EN["ScanFolder"])]
    check(scanning == ["[TS] Scanning: (root)", "[TS] Scanning: Mid/"],
          f"folder lines: {scanning}")


def test_links_that_fan_out_list_each_image_once(engine, box):
    """Twenty levels, each with two links to the next: one image, once."""
    levels = os.path.join(box.work, "levels")
    depth = 20
    for level in range(depth + 1):
        os.makedirs(os.path.join(levels, str(level)))
    for level in range(depth):
        for name in ("a", "b"):
            link(os.path.join("..", str(level + 1)), levels, str(level), name)
    touch(levels, str(depth), "bottom.png")
    lines, images = run_ok(engine, box, os.path.join("levels", "0"), "f.html")
    check(len(images) == 1 and images[0].endswith("/bottom.png"),
          f"images: {images[:5]} ({len(images)} in all)")
    check(images[0].count("/") == depth, f"path: {images[0]}")
    check("[TS] " + EN["ScanComplete"] + "1" in lines, f"lines: {lines}")


def test_diamonds_and_cycles_scan_each_folder_once(engine, box):
    """Two links to one folder, a link back to the top, and the folder
    itself in the tree: each is scanned at the first place reached."""
    root = os.path.join(box.work, "graph")
    for folder in ("a", "b", "s"):
        os.makedirs(os.path.join(root, folder))
    touch(root, "r.png")
    touch(root, "a", "a.png")
    touch(root, "b", "b.png")
    touch(root, "s", "x.png")
    link(os.path.join("..", "s"), root, "a", "shared")
    link(os.path.join("..", "s"), root, "b", "shared")
    link("..", root, "b", "up")
    lines, images = run_ok(engine, box, "graph", "g.html")
    names = sorted(image.rsplit("/", 1)[-1] for image in images)
    check(names == ["a.png", "b.png", "r.png", "x.png"],
          f"images: {images}")
    if not engine.wine:
        check(images == ["a/a.png", "a/shared/x.png", "b/b.png", "r.png"],
              f"page order: {images}")


@native_only
def test_backslash_is_part_of_a_posix_name(engine, box):
    root = os.path.join(box.work, "bs\\")
    os.makedirs(os.path.join(root, "in\\side"))
    touch(root, "top.png")
    touch(root, "in\\side", "x.png")
    rc, out, _ = engine.run(["-s", "bs\\", "-o", "b.html"], box.work)
    lines = mask(decode_lines(engine, out))
    check(rc == 0, f"exit code {rc}: {lines}")
    check("[TS] " + EN["ScanComplete"] + "2" in lines, f"lines: {lines}")
    check("[TS] " + EN["ScanFolder"] + "in\\side/" in lines,
          f"lines: {lines}")


@native_only
def test_folders_deeper_than_path_max_are_scanned(engine, box):
    component = "d" * 200
    levels = 24  # about 4,800 bytes below the source folder
    os.makedirs(os.path.join(box.work, "deep"))
    touch(box.work, "deep", "top.png")
    fd = os.open(os.path.join(box.work, "deep"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(levels):
            os.mkdir(component, dir_fd=fd)
            inner = os.open(component, os.O_RDONLY | os.O_DIRECTORY,
                            dir_fd=fd)
            os.close(fd)
            fd = inner
        os.close(os.open("bottom.png", os.O_CREAT | os.O_WRONLY, dir_fd=fd))
    finally:
        os.close(fd)
    rc, out, _ = engine.run(["-q", "-s", "deep", "-o", "d.html"], box.work)
    check(rc == 0 and out == b"", f"exit code {rc}, printed {out[:200]!r}")
    images = page_images(os.path.join(box.work, "d.html"))
    check(len(images) == 2 and images[0].endswith("/bottom.png") and
          len(images[0]) > 4096, f"images: {[i[-40:] for i in images]}")
