"""Photos that carry a smaller JPEG of themselves: the copy is made from
the preview only where it comes out as it would from the photo; every
other preview, lying or broken, leaves the photo to be decoded.

The previews here show the photo's quarters in negated colours, so the
corners of a copy tell which of the two was decoded."""

import struct
import subprocess

import pytest

from codec_support import (QUARTERS, corner_colours, magick, near,
                           set_orientation, size_of)

PHOTO = (1280, 720)
NEGATED = {corner: tuple(255 - c for c in colour)
           for corner, colour in QUARTERS.items()}


def made_from(path):
    """"preview" or "photo", by the corners' colours."""
    colours = corner_colours(path)
    for name, expected in (("preview", NEGATED), ("photo", QUARTERS)):
        if all(near(colours[c], expected[c]) for c in expected):
            return name
    return colours


def embed_thumbnail(photo, preview, *tags):
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-n", *tags,
                    f"-ThumbnailImage<={preview}", str(photo)], check=True)


def multi_picture(photo_bytes, preview_bytes, offset_shift=0, size_shift=0):
    """The photo with a Multi-Picture index right after its start marker
    and the preview appended as its large thumbnail."""
    entries = 2
    table_at = 8 + 2 + 3 * 12 + 4
    ifd = struct.pack("<H", 3)
    ifd += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100")
    ifd += struct.pack("<HHII", 0xB001, 4, 1, entries)
    ifd += struct.pack("<HHII", 0xB002, 7, 16 * entries, table_at)
    ifd += struct.pack("<I", 0)
    header_length = 4 + 8 + len(ifd) + 16 * entries
    segment_length = 2 + header_length
    # The index's offsets count from its TIFF header, which starts after
    # the start marker, the segment's marker and length, and "MPF\0".
    tiff_at = 2 + 4 + 4
    preview_at = len(photo_bytes) + 4 + header_length
    table = struct.pack("<IIIHH", 0x20030000, preview_at, 0, 0, 0)
    table += struct.pack("<IIIHH", 0x00010001,
                         len(preview_bytes) + size_shift,
                         preview_at - tiff_at + offset_shift, 0, 0)
    block = b"MPF\0" + b"II*\0" + struct.pack("<I", 8) + ifd + table
    assert len(block) == header_length
    return (photo_bytes[:2] + b"\xff\xe2" + struct.pack(">H", segment_length)
            + block + photo_bytes[2:] + preview_bytes)


def jpeg_with_claimed_size(data, width, height):
    """The JPEG with its frame header claiming another size."""
    at = 2
    while data[at + 1] not in (0xC0, 0xC1, 0xC2):
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    return (data[:at + 5] + struct.pack(">HH", height, width) +
            data[at + 9:])


@pytest.fixture(scope="module")
def photo_parts(pictures):
    """The photo and previews of it at a few sizes, as bytes."""
    photo = pictures.get("preview-photo.jpg", "-resize", "%dx%d!" % PHOTO)
    parts = {"photo": photo.read_bytes()}
    for name, size in (("preview", "640x360"), ("wide", "640x480"),
                       ("small", "160x90")):
        parts[name] = pictures.get(f"negated-{size}.jpg", "-resize",
                                   size + "!", "-negate", "-quality",
                                   "85").read_bytes()
    return parts


def photo_with(folder, parts, name, build):
    path = folder / f"{name}.jpg"
    path.write_bytes(parts["photo"])
    build(path)
    return path


def write(path, data):
    path.write_bytes(data)


# How each photo is built from the plain one, and what the 300 px cover
# copy must be made from.
CASES = {
    "exif thumbnail": (
        lambda f, p, path: embed_thumbnail(path, f / "negated-640x360.jpg"),
        "preview"),
    "multi-picture": (
        lambda f, p, path: write(path, multi_picture(p["photo"],
                                                     p["preview"])),
        "preview"),
    "wrong aspect ratio": (
        lambda f, p, path: embed_thumbnail(path, f / "negated-640x480.jpg"),
        "photo"),
    "wrong orientation": (
        lambda f, p, path: embed_thumbnail(path, f / "negated-640x360.jpg",
                                           "-IFD1:Orientation=3"),
        "photo"),
    "too small": (
        lambda f, p, path: embed_thumbnail(path, f / "negated-160x90.jpg"),
        "photo"),
    "size that lies": (
        lambda f, p, path: write(path, multi_picture(
            p["photo"], jpeg_with_claimed_size(p["preview"], 1280, 720))),
        "photo"),
    "truncated preview": (
        lambda f, p, path: write(path, multi_picture(
            p["photo"], p["preview"][:len(p["preview"]) // 2])),
        "photo"),
    "length cut short": (
        lambda f, p, path: write(path, multi_picture(
            p["photo"], p["preview"], size_shift=-len(p["preview"]) // 2)),
        "photo"),
    "pointing past the end": (
        lambda f, p, path: write(path, multi_picture(
            p["photo"], p["preview"], offset_shift=1 << 20)),
        "photo"),
    "length past the end": (
        lambda f, p, path: write(path, multi_picture(
            p["photo"], p["preview"], size_shift=1000)),
        "photo"),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_copy_comes_from_a_preview_only_where_it_serves(
        codec, pictures, photo_parts, tmp_path, out, case):
    build, expected = CASES[case]
    source = photo_with(tmp_path, photo_parts, case.replace(" ", "-"),
                        lambda path: build(pictures.folder, photo_parts, path))
    rc, err = codec.encode(source, 300, 300, "crop", out)
    assert rc == 0, err
    assert size_of(out) == (300, 300)
    if (codec.wine and case == "size that lies" and
            made_from(out) != expected):
        pytest.xfail("Wine's JPEG decoder fills the rows a frame header "
                     "claims and the data lacks with grey, and says nothing")
    assert made_from(out) == expected


def test_preview_serves_only_copies_it_is_as_large_as(codec, pictures,
                                                      photo_parts, tmp_path,
                                                      out):
    source = photo_with(tmp_path, photo_parts, "thumbnail",
                        lambda path: embed_thumbnail(
                            path, pictures.folder / "negated-640x360.jpg"))
    for box, mode, expected in ((640, "fit", "preview"),
                                (360, "crop", "preview"),
                                (641, "fit", "photo"),
                                (361, "crop", "photo")):
        rc, err = codec.encode(source, box, box, mode, out)
        assert rc == 0, err
        assert made_from(out) == expected, (box, mode)


def test_several_copies_from_one_decode_share_the_preview_or_the_photo(
        codec, pictures, photo_parts, tmp_path):
    source = photo_with(tmp_path, photo_parts, "thumbnail",
                        lambda path: embed_thumbnail(
                            path, pictures.folder / "negated-640x360.jpg"))
    # The preview serves both cover copies; a fitted copy larger than it
    # sends all three to the photo.
    for boxes, expected in (((200, 300), "preview"),
                            ((200, 300, 1000), "photo")):
        args = [codec.native(source)]
        outs = []
        for box in boxes:
            outs.append(tmp_path / f"copy-{box}.jpg")
            args += ([] if len(outs) == 1 else ["+"]) + [
                box, box, "crop" if box < 1000 else "fit",
                codec.native(outs[-1])]
        rc, _, err = codec.run(*args)
        assert rc == 0, err
        assert [made_from(o) for o in outs] == [expected] * len(boxes)


def test_no_previews_decodes_the_photo(codec, pictures, photo_parts, tmp_path,
                                       out):
    source = photo_with(tmp_path, photo_parts, "thumbnail",
                        lambda path: embed_thumbnail(
                            path, pictures.folder / "negated-640x360.jpg"))
    rc, err = codec.encode(source, 300, 300, "crop", out, "--no-previews")
    assert rc == 0, err
    assert made_from(out) == "photo"


@pytest.mark.parametrize("orientation", [6, 8, 3])
def test_preview_inherits_the_photos_orientation(codec, pictures, photo_parts,
                                                 tmp_path, out, orientation):
    """A thumbnail stored turned as its photo is turned upright with it."""
    undo = {3: "180", 6: "-90", 8: "90"}[orientation]
    photo = tmp_path / "turned.jpg"
    magick(pictures.upright(), "-resize", "%dx%d!" % PHOTO, "-rotate", undo,
           photo)
    preview = tmp_path / "turned-preview.jpg"
    magick(pictures.upright(), "-resize", "640x360!", "-negate", "-rotate",
           undo, preview)
    set_orientation(photo, orientation)
    embed_thumbnail(photo, preview)
    rc, err = codec.encode(photo, 400, 400, "fit", out)
    assert rc == 0, err
    assert size_of(out) == (400, 225)
    assert made_from(out) == "preview"


def test_copy_from_a_preview_looks_like_the_one_from_the_photo(
        codec, tmp_path):
    """Made from a preview scaled from the photo, the copy differs from the
    photo's own by no more than a JPEG's loss."""
    photo = tmp_path / "plasma.jpg"
    magick("-seed", "7", "-size", "2560x1440", "plasma:fractal", "-blur",
           "0x2", "-quality", "90", photo)
    preview = tmp_path / "plasma-preview.jpg"
    magick(photo, "-resize", "640x360!", "-quality", "85", preview)
    embed_thumbnail(photo, preview)
    for name, extra in (("preview", ()), ("photo", ("--no-previews",))):
        rc, err = codec.encode(photo, 300, 300, "crop",
                               tmp_path / f"from-{name}.jpg", *extra)
        assert rc == 0, err
    done = subprocess.run(["compare", "-metric", "PSNR",
                           str(tmp_path / "from-preview.jpg"),
                           str(tmp_path / "from-photo.jpg"), "null:"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    psnr = float(done.stderr.decode().split()[0])
    assert psnr >= 35, psnr
