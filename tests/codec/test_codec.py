"""The system's picture codec on real files: upright, scaled, cut and
encoded as asked, from every format the platform decodes; a broken file
fails with the codec's words instead of a picture."""

import os
import subprocess

import pytest

from codec_support import (QUARTERS, colour_at, corner_colours,
                           jpeg_frame_kind, magick, near, set_orientation,
                           size_of)


def assert_quarters(path, closest=False):
    """Each corner shows its quarter's colour; with `closest`, only nearer
    to it than to any other quarter's (a colour-managed CMYK conversion
    moves the colours, but never to another quarter's)."""
    colours = corner_colours(path)
    for corner, expected in QUARTERS.items():
        if closest:
            distance = {name: sum((a - b) ** 2 for a, b in
                                  zip(colours[corner], colour))
                        for name, colour in QUARTERS.items()}
            assert min(distance, key=distance.get) == corner, (corner, colours)
        else:
            assert near(colours[corner], expected), (corner, colours)


@pytest.mark.parametrize("orientation", [1, 3, 6, 8])
def test_jpeg_orientation_gives_an_upright_copy(codec, pictures, out,
                                                orientation):
    source = pictures.stored_turned(orientation)
    rc, err = codec.encode(source, 200, 200, "fit", out)
    assert rc == 0, err
    assert size_of(out) == (200, 150)
    assert_quarters(out)


def test_tiff_orientation_gives_an_upright_copy(codec, pictures, out):
    rc, err = codec.encode(pictures.stored_turned(6, "tif"), 200, 200, "fit",
                           out)
    assert rc == 0, err
    assert size_of(out) == (200, 150)
    assert_quarters(out)


# Each format the platform decodes, from the same upright picture: the
# convert arguments and the coder that fixes the file's pixel form.
FORMATS = {
    "indexed.png": ([], "PNG8:"),
    "rgba-8.png": (["-alpha", "set"], "PNG32:"),
    "rgba-16.png": (["-alpha", "set"], "PNG64:"),
    "indexed.gif": ([], ""),
    "indexed.bmp": (["-type", "Palette"], "BMP3:"),
    "truecolour.bmp": (["-type", "TrueColor"], "BMP3:"),
    "indexed.tif": (["-type", "Palette"], ""),
    "truecolour.tif": (["-type", "TrueColor"], ""),
    "cmyk.jpg": (["-colorspace", "CMYK"], ""),
    "progressive.jpg": (["-interlace", "JPEG"], ""),
}


@pytest.mark.parametrize("name", sorted(FORMATS))
def test_each_format_decodes_to_a_baseline_jpeg(codec, pictures, out, name):
    args, coder = FORMATS[name]
    extension = name.rsplit(".", 1)[1]
    if not codec.wine and not codec.can_decode(extension):
        pytest.skip(f"this system's codec has no {extension} decoder")
    source = pictures.get(name, *args, coder=coder)
    rc, err = codec.encode(source, 200, 200, "fit", out)
    assert rc == 0, err
    assert size_of(out) == (200, 150)
    assert jpeg_frame_kind(out) == {"baseline"}
    # A CMYK picture without a profile: Windows converts it plainly, libvips
    # through its standard press profile.
    assert_quarters(out, closest=name.startswith("cmyk"))


def test_greyscale_jpeg_keeps_its_grey_levels(codec, pictures, out):
    source = pictures.get("grey.jpg", "-colorspace", "Gray")
    rc, err = codec.encode(source, 200, 200, "fit", out)
    assert rc == 0, err
    colours = corner_colours(out)
    # The quarters' luma: red, green, blue, yellow.
    for corner, level in (("top left", 54), ("top right", 182),
                          ("bottom left", 18), ("bottom right", 237)):
        assert near(colours[corner], (level,) * 3, 12), (corner, colours)


def test_transparent_pixels_are_laid_on_white(codec, pictures, out):
    # The middle is fully transparent over black colour channels.
    source = pictures.get("hole.png", "-alpha", "set", "-region",
                          "100x100+150+100", "-fill", "rgba(0,0,0,0)",
                          "-draw", "color 0,0 reset", coder="PNG32:")
    rc, err = codec.encode(source, 200, 200, "fit", out)
    assert rc == 0, err
    assert near(colour_at(out, 100, 75), (255, 255, 255), 12)
    assert_quarters(out)


# (source size, box, mode) -> size of the copy
GEOMETRY = [
    ((400, 300), (200, 200), "fit", (200, 150)),
    ((400, 300), (200, 200), "crop", (200, 200)),
    ((300, 400), (200, 200), "fit", (150, 200)),
    ((300, 400), (200, 200), "crop", (200, 200)),
    ((400, 300), (100, 50), "crop", (100, 50)),
    ((400, 300), (100, 50), "fit", (67, 50)),
    # Never enlarged: a small picture keeps its size, a thin one its width.
    ((50, 40), (200, 200), "fit", (50, 40)),
    ((50, 40), (200, 200), "crop", (50, 40)),
    ((50, 400), (100, 100), "crop", (50, 100)),
    ((1, 1), (200, 200), "crop", (1, 1)),
]


@pytest.mark.parametrize("size,box,mode,expected", GEOMETRY)
def test_copy_covers_or_fits_the_box_and_is_never_enlarged(
        codec, pictures, out, size, box, mode, expected):
    source = pictures.get(f"plain-{size[0]}x{size[1]}.jpg", "-resize",
                          f"{size[0]}x{size[1]}!")
    rc, err = codec.encode(source, *box, mode, out)
    assert rc == 0, err
    assert size_of(out) == expected


def test_crop_cuts_evenly_on_both_sides(codec, pictures, out):
    # Four bands; a square from the middle holds the second and third.
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    source = pictures.bands(800, 200, colours)
    rc, err = codec.encode(source, 100, 100, "crop", out)
    assert rc == 0, err
    assert size_of(out) == (100, 100)
    assert near(colour_at(out, 20, 50), colours[1])
    assert near(colour_at(out, 79, 50), colours[2])


def test_quality_is_the_one_asked_for(codec, pictures, tmp_path):
    source = pictures.get("noise.png", "-seed", "7", "+noise", "Random")
    sizes = {}
    for quality in (20, 95):
        out = tmp_path / f"q{quality}.jpg"
        rc, _, err = codec.run(codec.native(source), 200, 200, "fit",
                               codec.native(out), quality)
        assert rc == 0, err
        sizes[quality] = os.path.getsize(out)
    if codec.wine and sizes[20] == sizes[95]:
        pytest.xfail("Wine 8's JPEG encoder ignores ImageQuality (it "
                     "always writes libjpeg's default, 75)")
    assert sizes[20] * 2 < sizes[95], sizes


# (threads, repeats): a few threads agreeing, then many short encodes at
# once, each building and dropping its own scaler.
THREADS = [(8, 3), (16, 40)]


@pytest.mark.parametrize("threads,repeat", THREADS)
def test_threads_encode_at_once_and_agree(codec, pictures, out, threads,
                                          repeat):
    if codec.wine and threads > 8:
        pytest.skip("the many-thread case is for libvips' scalers")
    rc, err = codec.encode(pictures.stored_turned(6), 100, 100, "crop", out,
                           "--threads", threads, "--repeat", repeat)
    assert rc == 0, err
    assert size_of(out) == (100, 100)


def test_long_path_with_non_ascii_names(codec, pictures, tmp_path, out):
    folder = tmp_path
    while len(str(folder)) < 300:
        folder = folder / "사진 폴더 ü"
    folder.mkdir(parents=True)
    source = folder / "여름 휴가.jpg"
    source.write_bytes(pictures.stored_turned(8).read_bytes())
    rc, err = codec.encode(source, 200, 200, "fit", out)
    assert rc == 0, err
    assert_quarters(out)


def broken_files(folder, pictures):
    whole = pictures.get("broken-source.jpg", "-resize", "1600x1200!",
                         "+noise", "Random").read_bytes()
    files = {
        "truncated.jpg": whole[: len(whole) // 3],
        "text.jpg": b"This is a note, not a picture.\n",
        "empty.jpg": b"",
        "header-only.png": b"\x89PNG\r\n\x1a\n",
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)
    return [folder / name for name in files] + [folder / "missing.jpg"]


def test_broken_files_fail_with_the_codecs_words(codec, pictures, tmp_path):
    for source in broken_files(tmp_path, pictures):
        out = tmp_path / (source.name + ".out.jpg")
        rc, err = codec.encode(source, 200, 200, "fit", out)
        assert rc == 1, source.name
        lines = err.strip().splitlines()
        assert len(lines) == 1 and lines[0], (source.name, err)
        assert not out.exists(), source.name


def test_decodable_extensions(codec):
    everywhere = ["jpg", "jpeg", "png", "gif", "tif", "tiff"]
    for extension in everywhere + (["bmp"] if codec.wine else []):
        assert codec.can_decode(extension), extension
    for extension in ("txt", "html", ""):
        assert not codec.can_decode(extension), extension


def test_formats_without_a_decoder_under_wine(codec):
    if not codec.wine:
        pytest.skip("which extra formats decode depends on the system")
    for extension in ("heic", "heif", "webp", "avif"):
        assert not codec.can_decode(extension), extension


WIDE_GAMUT = "/usr/share/color/icc/ghostscript/a98.icc"
SRGB = "/usr/share/color/icc/ghostscript/srgb.icc"


@pytest.mark.parametrize("suffix", ["jpg", "png"])
def test_embedded_profile_is_converted_to_srgb(codec, pictures, out, suffix):
    if not (os.path.isfile(WIDE_GAMUT) and os.path.isfile(SRGB)):
        pytest.skip("needs Ghostscript's ICC profiles (libgs-common)")
    # A green that Adobe RGB holds and sRGB has to bring in: ImageMagick's
    # conversion (LittleCMS) is the reference.
    source = pictures.folder / f"adobe-rgb.{suffix}"
    if not source.exists():
        magick("-size", "64x64", "xc:rgb(30,200,60)", "-profile", WIDE_GAMUT,
               source)
    reference = pictures.folder / f"adobe-rgb-in-srgb-{suffix}.png"
    magick(source, "-profile", SRGB, reference)
    expected = colour_at(reference, 32, 32)
    assert not near(expected, (30, 200, 60), 15), expected
    rc, err = codec.encode(source, 32, 32, "fit", out)
    assert rc == 0, err
    colour = colour_at(out, 16, 16)
    if codec.wine and near(colour, (30, 200, 60), 6):
        pytest.xfail("Wine 8's colour transform ignores the profiles (and "
                     "its JPEG decoder does not hand them out)")
    assert near(colour, expected, 10), (colour, expected)


def psnr(a, b):
    """ImageMagick's PSNR between two pictures of one size, in dB."""
    done = subprocess.run(["compare", "-metric", "PSNR", str(a), str(b),
                           "null:"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    words = done.stderr.decode().split()[0]
    return float("inf") if words == "inf" else float(words)


# One decode, several copies: (source name, convert arguments, size, EXIF
# orientation). A wide panorama is where the grid's square needs more of
# the picture than the viewer's fitted copy; a sideways one is turned first.
ONE_DECODE = [
    ("photo.tif", [], "1600x1200", 1),
    ("sideways.tif", [], "1200x1600", 6),
    ("panorama.png", [], "4000x400", 1),
    ("photo.heic", [], "1600x1200", 1),
]


@pytest.mark.parametrize("name,args,size,orientation", ONE_DECODE)
def test_copies_from_one_decode_match_copies_made_alone(
        codec, pictures, tmp_path, name, args, size, orientation):
    extension = name.rsplit(".", 1)[1]
    if not codec.can_decode(extension):
        pytest.skip(f"this system's codec has no {extension} decoder")
    source = pictures.get(name, "-resize", f"{size}!", "-seed", "3",
                          "-attenuate", "0.3", "+noise", "Gaussian",
                          "-blur", "0x1", *args)
    if orientation != 1:
        set_orientation(source, orientation)
    requests = [(400, 400, "crop"), (1000, 1000, "fit")]
    together = []
    alone = []
    for k, (width, height, mode) in enumerate(requests):
        together += (["+"] if k else []) + [width, height, mode,
                                            codec.native(tmp_path / f"t{k}.jpg")]
        rc, err = codec.encode(source, width, height, mode,
                               tmp_path / f"a{k}.jpg")
        assert rc == 0, err
        alone.append(tmp_path / f"a{k}.jpg")
    rc, _, err = codec.run(codec.native(source), *together)
    assert rc == 0, err
    for k in range(len(requests)):
        made = tmp_path / f"t{k}.jpg"
        assert size_of(made) == size_of(alone[k]), (k, name)
        # The copies stay what they were made alone: bytes where the decode
        # is that copy's own, a copy scaled again from it close to it.
        assert psnr(made, alone[k]) >= 38, (k, name)
    assert jpeg_frame_kind(tmp_path / "t0.jpg") == {"baseline"}


def patched_frame(data, width=None, height=None):
    """A JPEG with the sides its frame header claims changed."""
    data = bytearray(data)
    at = 2
    while at + 9 <= len(data):
        marker = data[at + 1]
        if marker in (0xC0, 0xC1, 0xC2):
            if height is not None:
                data[at + 5:at + 7] = height.to_bytes(2, "big")
            if width is not None:
                data[at + 7:at + 9] = width.to_bytes(2, "big")
            return bytes(data)
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    raise AssertionError("no frame header")


def hostile(folder, pictures, name):
    """Makes one hostile source in `folder`; returns its path."""
    path = folder / name
    baseline = pictures.get("hostile-base.jpg", "-resize", "400x300!",
                            "+noise", "Gaussian").read_bytes()
    progressive = pictures.get("hostile-progressive.jpg", "-resize",
                               "400x300!", "-interlace", "JPEG").read_bytes()
    if name == "fifo.jpg":
        os.mkfifo(path)
    elif name == "device.jpg":
        os.symlink("/dev/zero", path)
    elif name == "folder.jpg":
        path.mkdir()
    elif name == "taller-than-its-data.jpg":
        path.write_bytes(patched_frame(baseline, height=1200))
    elif name == "claims-30000.jpg":
        path.write_bytes(patched_frame(progressive, 30000, 30000))
    elif name == "claims-65000.jpg":
        path.write_bytes(patched_frame(progressive, 65000, 65000))
    return path


# (name, what encoding it gives, what measuring it gives): a name that is
# no regular file is refused before any read (a FIFO would block the open,
# /dev/zero would read for ever); a header that lies either fails the
# decode or shows its cost before it is paid.
HOSTILE = [
    ("fifo.jpg", "refused", "no regular file"),
    ("device.jpg", "refused", "no regular file"),
    ("folder.jpg", "refused", "no regular file"),
    ("taller-than-its-data.jpg", "fails", "small"),
    ("claims-30000.jpg", "any", 30000 * 30000 * 2),
    ("claims-65000.jpg", "any", 65000 * 65000 * 2),
]


@pytest.mark.parametrize("name,encoding,measure", HOSTILE)
def test_hostile_sources_are_refused_or_measured(codec, pictures, tmp_path,
                                                 name, encoding, measure):
    if codec.wine and name == "taller-than-its-data.jpg":
        pytest.xfail("Wine's JPEG decoder fills missing lines grey and "
                     "reports no warning")
    source = hostile(tmp_path, pictures, name)
    rc, out, err = codec.run("--measure", codec.native(source))
    if measure == "no regular file":
        assert rc == 1 and out.strip() == "no regular file", (out, err)
    elif measure == "small":
        assert rc == 0 and int(out) < 64 << 20, (out, err)
    else:
        assert rc == 0 and int(out) >= measure, (out, err)
    if encoding == "any":
        return
    rc, err = codec.encode(source, 200, 200, "crop", tmp_path / "out.jpg")
    assert rc == 1, err
    assert not (tmp_path / "out.jpg").exists()
    if encoding == "refused":
        assert err.strip() == "not a regular file", err
    else:
        assert len(err.strip().splitlines()) == 1 and err.strip(), err
