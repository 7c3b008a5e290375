"""Videos in a photo folder with --thumbnails: a poster frame of each in
the copies folder beside the page, upright and square like the photos'
thumbnails, made once and replaced when the video changes; a video that
cannot be read gets one warning and keeps the browser's own frame. The
videos are made with ffmpeg at test time. The Windows build runs the same
cases through Wine, whose Media Foundation decodes through GStreamer."""

import os
import re
import shutil
import subprocess
import time

import pytest

from cli_support import ENGLISH_ENV, KOREAN_ENV, check, decode_lines, mask, \
    native_only, read_page, runs_at_once
from test_thumbnails import colour_at, copies_in, identify, manifest, photo

pytestmark = pytest.mark.skipif(
    not shutil.which("ffmpeg") or not shutil.which("convert"),
    reason="ffmpeg makes the videos, ImageMagick reads the posters")

POSTER_NAME = re.compile(r"^index_files/p[0-9a-f]{16}\.jpg$")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)


def video(path, *codec, seconds=2, size="320x240", source="testsrc"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", f"{source}=s={size}:r=10:d={seconds}",
           *(codec or ("-c:v", "libx264")), "-pix_fmt", "yuv420p", path)


def sideways(path):
    """Red over blue as shown, stored on its side with a rotation mark:
    the stored frame is turned until ffmpeg's own upright frame is red
    over blue."""
    folder = os.path.dirname(path)
    plain = os.path.join(folder, ".plain.mp4")
    shown = os.path.join(folder, ".shown.png")
    for stored in ("red-blue", "blue-red"):  # stored left to right
        first, second = stored.split("-")
        ffmpeg("-f", "lavfi", "-i",
               f"color=c={first}:s=240x320:d=2,"
               f"drawbox=x=120:w=120:h=320:color={second}:t=fill",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", plain)
        ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90",
               path)
        ffmpeg("-i", path, "-frames:v", "1", shown)
        upright = (colour_at(shown, 0.5, 0.2), colour_at(shown, 0.5, 0.8))
        os.remove(plain)
        os.remove(shown)
        if upright == ("red", "blue"):
            return
    raise AssertionError("no stored frame shows red over blue")


def run(engine, box, src, *extra, env=None, extensions="jpg,mp4,mov,webm"):
    page = os.path.join(src, "index.html")
    rc, out, err = engine.run(
        ["-s", engine.native_path(src), "-o", engine.native_path(page),
         "-e", extensions, *extra], box.work, env or ENGLISH_ENV)
    return rc, mask(decode_lines(engine, out)), page


def phone_folder(src):
    """A camera folder: a photo, videos of each kind and two broken ones."""
    photo(os.path.join(src, "IMG_0001.jpg"))
    video(os.path.join(src, "VID_0002.mp4"))
    sideways(os.path.join(src, "VID_0003.mp4"))
    video(os.path.join(src, "clip.webm"), "-c:v", "libvpx-vp9", "-b:v",
          "100k")
    video(os.path.join(src, "trip", "IMG_0004.MOV"), "-c:v", "libx265",
          "-tag:v", "hvc1", "-x265-params", "log-level=error")
    with open(os.path.join(src, "notes.mp4"), "w") as f:
        f.write("a text file named like a video\n")
    whole = open(os.path.join(src, "VID_0002.mp4"), "rb").read()
    with open(os.path.join(src, "cut.mp4"), "wb") as f:
        f.write(whole[: len(whole) // 2])


def test_videos_get_upright_square_posters_and_broken_ones_one_warning(
        engine, box):
    src = os.path.join(box.base, "DCIM")
    phone_folder(src)
    # Posters are made at three times the thumbnail size: 240 px here.
    rc, lines, page = run(engine, box, src, "--thumbnails", "-t", "80")
    check(rc == 0, f"exit code {rc}: {lines}")
    check("[TS] Extension stats: webm: 1, mp4: 4, jpg: 1, mov: 1 "
          "(Total:  7)" in lines, f"statistics: {lines}")
    check("[TS] Thumbnails: 7/7" in lines, f"progress: {lines}")
    warnings = [line for line in lines if "[Warning]" in line]
    check(len(warnings) == 2, f"one warning per broken video: {warnings}")
    for name in ("notes.mp4", "cut.mp4"):
        check(any(line.startswith("[TS] [Warning] No poster frame, the "
                                  f"browser shows the video's own: {name} (")
                  for line in warnings), f"{name}: {warnings}")
    records = manifest(read_page(page))
    for name in ("notes", "cut"):
        check(not records[name].get("g", "").startswith("index_files/"),
              f"a broken video shows itself: {records[name]}")
    for name in ("VID_0002", "VID_0003", "clip", "IMG_0004"):
        record = records[name]
        check(POSTER_NAME.match(record["g"]), f"{name}: {record}")
        poster = os.path.join(src, record["g"])
        check(identify(poster, "%m %w %h") == "JPEG 240 240",
              f"{name}: {identify(poster, '%m %w %h')}")
        check(os.path.getsize(poster) < 20000, "a poster is small")
    check(records["IMG_0001"]["g"].startswith("index_files/g"),
          f"the photo keeps its thumbnail: {records['IMG_0001']}")
    # Wine's Media Foundation reports no rotation: there the poster is the
    # stored frame, on its side.
    if not engine.wine:
        poster = os.path.join(src, records["VID_0003"]["g"])
        seen = (colour_at(poster, 0.5, 0.2), colour_at(poster, 0.5, 0.8))
        check(seen == ("red", "blue"), f"the sideways video: {seen}")


def test_a_broken_video_is_named_in_korean_too(engine, box):
    src = os.path.join(box.base, "DCIM")
    os.makedirs(src)
    with open(os.path.join(src, "notes.mp4"), "w") as f:
        f.write("not a video\n")
    rc, lines, _ = run(engine, box, src, "--thumbnails", env=KOREAN_ENV)
    check(rc == 0, f"exit code {rc}")
    check(any(line.startswith("[TS] [경고] 포스터 프레임을 만들 수 없어 "
                              "브라우저가 동영상의 프레임을 표시합니다: "
                              "notes.mp4 (") for line in lines),
          f"{lines}")


def test_posters_are_made_once_and_replaced_when_the_video_changes(
        engine, box):
    src = os.path.join(box.base, "DCIM")
    video(os.path.join(src, "a.mp4"))
    video(os.path.join(src, "b.mp4"), seconds=3)
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"first run: exit code {rc}")
    folder = os.path.join(src, "index_files")
    first = copies_in(folder)
    first_page = read_page(page)
    time.sleep(0.05)
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"second run: exit code {rc}")
    check(copies_in(folder) == first, "the second run rewrote posters")
    check(read_page(page) == first_page, "the page changed")

    old = manifest(first_page)
    video(os.path.join(src, "b.mp4"), seconds=4, source="smptebars")
    rc, _, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"third run: exit code {rc}")
    new = manifest(read_page(page))
    check(new["a"]["g"] == old["a"]["g"], "the unchanged video's poster")
    check(new["b"]["g"] != old["b"]["g"], "the edited video kept its poster")
    check(sorted(copies_in(folder)) ==
          sorted(os.path.basename(r["g"]) for r in new.values()),
          f"stale posters left: {sorted(copies_in(folder))}")


def test_without_the_option_no_video_is_read_and_the_page_is_todays(
        engine, box):
    src = os.path.join(box.base, "DCIM")
    video(os.path.join(src, "a.mp4"))
    photo(os.path.join(src, "b.jpg"))
    rc, lines, page = run(engine, box, src)
    check(rc == 0, f"exit code {rc}: {lines}")
    check(not os.path.exists(os.path.join(src, "index_files")),
          "a copies folder without --thumbnails")
    records = manifest(read_page(page))
    check(records["a"]["s"] == "a.mp4" and "g" not in records["a"],
          f"{records['a']}")


def test_many_videos_at_once_in_several_runs(engine, box):
    """Every core on short videos, and three runs on one folder at the
    same moment: each run ends with every poster made."""
    src = os.path.join(box.base, "DCIM")
    video(os.path.join(src, "v00.mp4"), seconds=1, size="96x64")
    whole = open(os.path.join(src, "v00.mp4"), "rb").read()
    for i in range(1, 32):
        with open(os.path.join(src, f"v{i:02}.mp4"), "wb") as f:
            f.write(whole)
    page = os.path.join(src, "index.html")
    args = ["-s", engine.native_path(src), "-o", engine.native_path(page),
            "-e", "mp4", "--thumbnails"]
    env = dict(os.environ, WINEDEBUG="-all", **ENGLISH_ENV)
    for code, out, err in runs_at_once(engine, [args] * 3, box.work, env,
                                       timeout=300):
        check(code == 0, f"exit code {code}: {out[-400:]!r} {err!r}")
    records = manifest(read_page(page))
    check(len(records) == 32 and all(POSTER_NAME.match(r["g"])
                                     for r in records.values()),
          f"posters: {records}")
    check(len(copies_in(os.path.join(src, "index_files"))) == 32,
          f"a poster for each video, nothing else: "
          f"{sorted(os.listdir(os.path.join(src, 'index_files')))}")


@native_only
def test_a_pipe_named_like_a_video_holds_nothing(engine, box):
    src = os.path.join(box.base, "DCIM")
    video(os.path.join(src, "a.mp4"))
    os.mkfifo(os.path.join(src, "pipe.mp4"))
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    check(POSTER_NAME.match(manifest(read_page(page))["a"]["g"]),
          "the video beside the pipe has its poster")


def test_names_of_every_kind_reach_their_video(engine, box):
    """Names FFmpeg could read as something else (a protocol, a pattern),
    names in either Unicode form, and a video reached through a link."""
    src = os.path.join(box.base, "DCIM")
    names = ["사진 영상.mp4", "\u1109\u1161\u110c\u1175\u11ab.mp4",
             "50% [1] {a}.mp4", "it's #2.mp4"]
    if not engine.wine:
        names += ["concat:a.mp4", "file:b.mp4", "pipe:0.mp4",
                  "sub:dir/c.mp4"]
    video(os.path.join(src, "base.mp4"))
    whole = open(os.path.join(src, "base.mp4"), "rb").read()
    for name in names:
        os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
        with open(os.path.join(src, name), "wb") as f:
            f.write(whole)
    if not engine.wine:
        os.makedirs(os.path.join(box.base, "elsewhere"))
        os.rename(os.path.join(src, "base.mp4"),
                  os.path.join(box.base, "elsewhere", "base.mp4"))
        os.symlink(os.path.join(box.base, "elsewhere"),
                   os.path.join(src, "linked"))
    rc, lines, page = run(engine, box, src, "--thumbnails")
    check(rc == 0, f"exit code {rc}: {lines}")
    check(not any("[Warning]" in line for line in lines), f"{lines}")
    records = manifest(read_page(page))
    check(len(records) == len(names) + 1, f"{sorted(records)}")
    for label, record in records.items():
        check(POSTER_NAME.match(record.get("g", "")), f"{label}: {record}")
