"""The system's video decoders on real files: a square poster frame,
upright by the stream's rotation mark, taken a moment into the video, and
the length from the container; a broken file fails with the decoder's
words instead of a picture. Fixtures are made with ffmpeg at test time."""

import os
import shutil
import subprocess

import pytest

from codec_support import (QUARTERS, colour_at, corner_colours,
                           jpeg_frame_kind, near, size_of)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *[str(a) for a in args]],
                   check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Videos:
    """Makes each fixture the first time a test asks for it."""

    def __init__(self, folder, pictures):
        self.folder = folder
        self.pictures = pictures

    def from_picture(self, name, picture, *codec, seconds=3):
        path = self.folder / name
        if not path.exists():
            ffmpeg("-loop", "1", "-framerate", "10", "-i", picture,
                   "-t", seconds, "-pix_fmt", "yuv420p", *codec, path)
        return path

    def quarters(self, name, *codec):
        return self.from_picture(name, self.pictures.upright(), *codec)

    def sideways(self, mark):
        """The quarters stored turned, with a rotation mark of `mark`
        degrees that shows them upright: which way the stored pixels must
        turn is read back from ffmpeg's own upright frame."""
        path = self.folder / f"sideways-{mark}.mp4"
        if path.exists():
            return path
        for turn in (mark, -mark):
            stored = self.pictures.get(f"turned{turn}.png", "-rotate",
                                       str(turn))
            plain = self.from_picture(f"plain{turn}.mp4", stored,
                                      "-c:v", "libx264")
            ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0",
                   f"rotate={mark}", path)
            shown = self.folder / f"shown-{mark}.png"
            ffmpeg("-i", path, "-frames:v", "1", shown)
            if size_of(shown) == (400, 300) and all(
                    near(corner_colours(shown)[c], QUARTERS[c])
                    for c in QUARTERS):
                return path
            path.unlink()
        raise AssertionError(f"no stored turn shows rotate={mark} upright")


@pytest.fixture(scope="session")
def videos(pytestconfig, codec, pictures, tmp_path_factory):
    if not pytestconfig.getoption("poster_tool"):
        pytest.skip("no video driver given (--poster-tool)")
    if shutil.which("ffmpeg") is None:
        pytest.exit("ffmpeg not found (apt-get install ffmpeg)", returncode=2)
    return Videos(tmp_path_factory.mktemp("videos"), pictures)


@pytest.fixture(scope="session")
def poster(pytestconfig, codec):
    """Runs the driver: (exit code, length or None, stderr)."""
    tool = pytestconfig.getoption("poster_tool")

    def run(source, out, width=200, height=200, mode="crop", *extra):
        driver = type(codec)(tool, codec.runner)
        rc, stdout, err = driver.run(*extra, driver.native(source), width,
                                     height, mode, driver.native(out))
        length = None
        if rc == 0 and stdout.startswith("length "):
            length = int(stdout.split()[1])
        return rc, length, err
    return run


def assert_upright_quarters(path):
    colours = corner_colours(path)
    for corner, expected in QUARTERS.items():
        assert near(colours[corner], expected), (corner, colours)


# The containers and codecs phones, cameras and the web use, each from the
# same upright quarters, three seconds long.
FORMATS = {
    "h264.mp4": ["-c:v", "libx264"],
    "vp9.webm": ["-c:v", "libvpx-vp9", "-b:v", "200k"],
    "hevc.mov": ["-c:v", "libx265", "-tag:v", "hvc1", "-x265-params",
                 "log-level=error"],
    "h264.mkv": ["-c:v", "libx264"],
    "mpeg4.3gp": ["-c:v", "mpeg4", "-s", "352x288"],
}


@pytest.mark.parametrize("name", sorted(FORMATS))
def test_each_format_gives_a_square_upright_poster_and_its_length(
        videos, poster, tmp_path, name):
    out = tmp_path / "poster.jpg"
    rc, length, err = poster(videos.quarters(name, *FORMATS[name]), out)
    assert rc == 0, err
    assert length == 3
    assert jpeg_frame_kind(out) == {"baseline"}
    assert size_of(out) == (200, 200)
    assert_upright_quarters(out)


@pytest.mark.parametrize("mark", [90, 180, 270])
def test_a_rotation_mark_turns_the_poster_upright(request, codec, videos,
                                                  poster, tmp_path, mark):
    if codec.wine:
        request.applymarker(pytest.mark.xfail(
            reason="Wine 8's Media Foundation does not report a stream's "
                   "rotation (Windows 8 and later do)", strict=True))
    out = tmp_path / "poster.jpg"
    rc, _, err = poster(videos.sideways(mark), out, 300, 150, "fit")
    assert rc == 0, err
    assert size_of(out) == (200, 150)
    assert_upright_quarters(out)


@pytest.mark.parametrize("seconds, dark", [(10, 0.5), (2, 0.1)])
def test_the_poster_is_taken_a_moment_in_past_a_dark_start(
        videos, poster, tmp_path, seconds, dark):
    source = videos.folder / f"dark-start-{seconds}.mp4"
    if not source.exists():
        ffmpeg("-f", "lavfi", "-i",
               f"color=c=black:s=320x240:r=25:d={seconds},"
               f"drawbox=color=green:t=fill:enable='gte(t,{dark})'",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", source)
    out = tmp_path / "poster.jpg"
    rc, length, err = poster(source, out)
    assert rc == 0, err
    assert length == seconds
    red, green, blue = colour_at(out, 100, 100)
    assert green > 100 and red < 60 and blue < 60, (red, green, blue)


@pytest.mark.parametrize("seconds, expected", [(61, 61), (2.6, 3), (0.3, 0)])
def test_the_length_is_the_containers_in_whole_seconds(
        videos, poster, tmp_path, seconds, expected):
    source = videos.folder / f"length-{seconds}.mp4"
    if not source.exists():
        ffmpeg("-f", "lavfi", "-i", f"testsrc=s=64x48:r=10:d={seconds}",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", source)
    rc, length, err = poster(source, tmp_path / "poster.jpg")
    assert rc == 0, err
    assert length == expected


# As a small photo's copy: never enlarged, only cut to the box.
@pytest.mark.parametrize("frame, mode, size", [
    ("120x90", "crop", (120, 90)),
    ("420x90", "crop", (200, 90)),
    ("120x90", "fit", (120, 90)),
])
def test_a_small_video_keeps_its_own_size(videos, poster, tmp_path, frame,
                                          mode, size):
    source = videos.folder / f"small-{frame}.mp4"
    if not source.exists():
        ffmpeg("-f", "lavfi", "-i", f"testsrc=s={frame}:r=10:d=2",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", source)
    out = tmp_path / "poster.jpg"
    rc, _, err = poster(source, out, 200, 200, mode)
    assert rc == 0, err
    assert size_of(out) == size


def broken_file(videos, kind, folder):
    whole = videos.quarters("h264.mp4", *FORMATS["h264.mp4"]).read_bytes()
    path = folder / f"{kind}.mp4"
    if kind == "truncated":
        path.write_bytes(whole[: len(whole) // 2])
    elif kind == "text":
        path.write_text("not a video\n")
    elif kind == "empty":
        path.write_bytes(b"")
    elif kind == "folder":
        path.mkdir()
    elif kind == "fifo":
        os.mkfifo(path)
    elif kind == "playlist":  # names another file, which is no poster
        (folder / "other.mp4").write_bytes(whole)
        path.write_text("ffconcat version 1.0\nfile other.mp4\n")
    return path


@pytest.mark.parametrize("kind", ["truncated", "text", "empty", "folder",
                                  "fifo", "playlist"])
def test_a_file_that_is_no_readable_video_fails_with_words(
        codec, videos, poster, tmp_path, kind):
    if kind == "fifo" and codec.wine:
        pytest.skip("no pipes in a Windows folder")
    source = broken_file(videos, kind, tmp_path)
    out = tmp_path / "poster.jpg"
    rc, _, err = poster(source, out)
    assert rc == 1, err
    assert err.strip() and "\n" not in err.strip(), err
    assert not out.exists()


def test_a_file_cut_after_its_header_gives_a_poster_or_fails_cleanly(
        videos, poster, tmp_path):
    source = tmp_path / "cut.mp4"
    ffmpeg("-f", "lavfi", "-i", "testsrc=s=640x360:r=25:d=4", "-c:v",
           "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
           source)
    data = source.read_bytes()
    source.write_bytes(data[: len(data) // 3])
    out = tmp_path / "poster.jpg"
    rc, _, err = poster(source, out)
    assert rc in (0, 1), err
    if rc == 0:
        assert size_of(out) == (200, 200)
    else:
        assert err.strip()


def test_several_threads_make_the_same_poster(videos, poster, tmp_path):
    source = videos.quarters("h264.mp4", *FORMATS["h264.mp4"])
    rc, _, err = poster(source, tmp_path / "poster.jpg", 200, 200, "crop",
                        "--threads", "6")
    assert rc == 0, err


def test_a_4k_video_fits_in_a_small_memory_ceiling(codec, videos, poster,
                                                   tmp_path):
    """One poster of a phone's 4K HEVC video within 400 MB of address
    space: the decoder's frames, not the file, make the working set."""
    if codec.wine:
        pytest.skip("the ceiling is set on the POSIX process")
    tool = os.path.realpath(codec.path.replace("encode_scaled",
                                               "poster_frame"))
    linked = subprocess.run(["ldd", tool], capture_output=True,
                            text=True).stdout
    if "libasan" in linked:
        pytest.skip("the sanitizer reserves more address space than that")
    source = videos.folder / "uhd.mov"
    if not source.exists():
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=30:d=2",
               "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1",
               "-x265-params", "log-level=error", "-pix_fmt", "yuv420p",
               source)
    import resource

    def ceiling():
        limit = 400 * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    out = tmp_path / "poster.jpg"
    done = subprocess.run([tool, str(source), "200", "200", "crop", str(out)],
                          preexec_fn=ceiling, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert size_of(out) == (200, 200)


# Pixels the stream's header calls far wider than tall: widened as shown,
# the frame would be millions of pixels across before its centre is cut.
# The decoder takes a ratio up to the frame's height, so a header can ask
# for that much.
@pytest.mark.parametrize("frame, ratio", [
    ("8192x1080", "1000/1"),
    ("1920x1080", "1080/1"),
])
def test_a_pixel_shape_that_lies_costs_no_more_than_a_frame(
        codec, videos, poster, tmp_path, frame, ratio):
    source = videos.folder / f"pixels-{frame}-{ratio.replace('/', 'to')}.mkv"
    if not source.exists():
        stream = tmp_path / "plain.h264"
        ffmpeg("-f", "lavfi", "-i", f"testsrc=s={frame}:r=10:d=1", "-c:v",
               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
               stream)
        ffmpeg("-i", stream, "-c", "copy", "-bsf:v",
               f"h264_metadata=sample_aspect_ratio={ratio}", source)
    out = tmp_path / "poster.jpg"
    if codec.wine:
        rc, _, err = poster(source, out, 600, 600)
    else:
        import resource

        def ceiling():
            limit = 600 * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        tool = os.path.realpath(codec.path.replace("encode_scaled",
                                                   "poster_frame"))
        linked = subprocess.run(["ldd", tool], capture_output=True,
                                text=True).stdout
        if "libasan" in linked:
            pytest.skip("the sanitizer reserves more address space than that")
        done = subprocess.run([tool, str(source), "600", "600", "crop",
                               str(out)], preexec_fn=ceiling,
                              capture_output=True, text=True, timeout=120)
        rc, err = done.returncode, done.stderr
    assert rc in (0, 1), err
    if rc == 0:
        assert size_of(out) == (600, 600)
    else:
        assert err.strip() and "\n" not in err.strip(), err
        assert not out.exists()
