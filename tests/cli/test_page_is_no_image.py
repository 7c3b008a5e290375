"""The page never takes the place of a picture, however the picture is
reached: an album of links, a second hard link, another letter case on a
volume that ignores case (exFAT, mounted here through FUSE)."""

import os
import shutil
import subprocess
import tempfile

import pytest

from cli_support import check, put, read


def test_page_that_is_another_name_of_an_image_is_refused(engine, box):
    """Each case: what is made, the source, the page, whether it may be
    written; a refused page leaves every picture as it was."""
    s = engine.sep
    work = box.work
    put(os.path.join(work, "store", "IMG_1.png"))
    put(os.path.join(work, "pics", "a.png"))
    os.link(os.path.join(work, "pics", "a.png"),
            os.path.join(work, "pics", "b.png"))
    put(os.path.join(work, "pics", "index.html"), b"old page")
    os.link(os.path.join(work, "pics", "index.html"),
            os.path.join(work, "pics", "copy.html"))
    table = [
        ("a picture with a second name", "pics", "pics" + s + "b.png", False),
        ("a page with a second name that is no picture", "pics",
         "pics" + s + "index.html", True),
    ]
    if not engine.wine:
        # Wine shows a POSIX link as the file it leads to.
        os.makedirs(os.path.join(work, "album"))
        os.symlink(os.path.join("..", "store", "IMG_1.png"),
                   os.path.join(work, "album", "pic.png"))
        table.append(("an album of links", "album",
                      "store" + s + "IMG_1.png", False))
        # A link named like a picture in another case leads to the page:
        # its own name is no picture's.
        os.makedirs(os.path.join(work, "out"))
        os.symlink(os.path.join("..", "pics", "index.html"),
                   os.path.join(work, "out", "A.png"))
        table.append(("a link to the page named like a picture", "pics",
                      "out" + s + "A.png", True))
    for what, source, page, allowed in table:
        before = {name: read(os.path.join(work, "store", name))
                  for name in os.listdir(os.path.join(work, "store"))}
        rc, _, err = engine.run(["-q", "-s", source, "-o", page], work)
        if allowed:
            check(rc == 0, f"{what}: exit code {rc}, {err!r}")
            check(read(os.path.join(work, "pics", "copy.html"))
                  .startswith(b"<!DOCTYPE html>"),
                  f"{what}: the second name does not show the page")
        else:
            check(rc == 3, f"{what}: exit code {rc}")
        check(read(os.path.join(work, "pics", "a.png")) == b"picture",
              f"{what}: a.png was overwritten")
        for name, data in before.items():
            check(read(os.path.join(work, "store", name)) == data,
                  f"{what}: store/{name} was overwritten")


def exfat_volume():
    """A fresh exFAT volume through FUSE on a loop device, or a reason why
    there is none."""
    if os.geteuid() != 0:
        return None, "needs root to attach a loop device"
    tools = [shutil.which(t) for t in ("mkfs.exfat", "losetup",
                                        "mount.exfat-fuse", "fusermount3")]
    if not all(tools) or not os.path.exists("/dev/fuse"):
        return None, ("needs mkfs.exfat, losetup, mount.exfat-fuse and "
                      "/dev/fuse (scripts/setup.sh test)")
    base = tempfile.mkdtemp(prefix="vistrane-exfat-")
    image = os.path.join(base, "volume.img")
    mount = os.path.join(base, "mnt")
    os.makedirs(mount)
    with open(image, "wb") as f:
        f.truncate(32 << 20)
    try:
        subprocess.run(["mkfs.exfat", image], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        device = subprocess.run(["losetup", "-f", "--show", image], check=True,
                                stdout=subprocess.PIPE).stdout.decode().strip()
    except (subprocess.CalledProcessError, OSError) as error:
        shutil.rmtree(base, ignore_errors=True)
        return None, f"cannot make a loop device: {error}"
    done = subprocess.run(["mount.exfat-fuse", device, mount],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        subprocess.run(["losetup", "-d", device])
        shutil.rmtree(base, ignore_errors=True)
        return None, f"cannot mount exFAT: {done.stderr.decode()[:200]}"
    return (base, mount, device), ""


@pytest.mark.native_only
def test_other_letter_case_on_a_case_insensitive_volume(engine, box):
    volume, reason = exfat_volume()
    if volume is None:
        print(f"\nSKIPPED exFAT case: {reason}")
        pytest.skip(f"exFAT volume: {reason}")
    base, mount, device = volume
    try:
        pictures = os.path.join(mount, "P")
        put(os.path.join(pictures, "a.png"))
        put(os.path.join(pictures, "Straße.png"))
        put(os.path.join(pictures, "deep", "c.png"))
        for page, what in [("A.PNG", "the image in capitals"),
                           ("a.PNG", "another case of the extension"),
                           ("STRASSE.png", "a folding the volume does not make"),
                           ("deep/C.png", "an image in a subfolder")]:
            rc, _, err = engine.run(["-q", "-s", pictures, "-o",
                                     os.path.join(pictures, page)], box.work)
            if page == "STRASSE.png":
                check(rc == 0, f"{what}: exit code {rc}, {err!r}")
                os.unlink(os.path.join(pictures, page))
            else:
                check(rc == 3, f"{what}: exit code {rc}")
        for name in ("a.png", "Straße.png", os.path.join("deep", "c.png")):
            check(read(os.path.join(pictures, name)) == b"picture",
                  f"{name} was overwritten")
        rc, _, err = engine.run(["-q", "-s", pictures, "-o",
                                 os.path.join(pictures, "index.html")],
                                box.work)
        check(rc == 0, f"a page beside the pictures: exit code {rc}, {err!r}")
    finally:
        subprocess.run(["fusermount3", "-u", mount])
        subprocess.run(["umount", mount], stderr=subprocess.DEVNULL)
        subprocess.run(["losetup", "-d", device])
        shutil.rmtree(base, ignore_errors=True)
