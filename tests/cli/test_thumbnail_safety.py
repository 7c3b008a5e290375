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
    not shutil.which("convert") or not shutil.which("exiftool"),
    reason="ImageMagick and exiftool make the photos")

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


def copies_in(folder):
    """The copies in a folder of copies, without its marker and lock."""
    return [name for name in os.listdir(folder)
            if re.fullmatch(r"[gvp][0-9a-f]{16}\.jpg", name)]


def run(engine, box, src, *extra, env=None, timeout=120):
    page = os.path.join(src, "index.html")
    rc, out, err = engine.run(
        ["-s", engine.native_path(src), "-o", engine.native_path(page),
         "--thumbnails", *extra], box.work,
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
            made = copies_in(os.path.join(src, "index_files"))
            # Two grid copies of each: the thumbnail and the denser one.
            check(len(made) == 2 * photos, f"{len(made)} copies of {photos}")


# --- what is no picture, or lies about itself --------------------------------

def patched_frame(data, width=None, height=None):
    """A JPEG with the sides its frame header claims changed."""
    data = bytearray(data)
    at = 2
    while at + 9 <= len(data):
        if data[at + 1] in (0xC0, 0xC1, 0xC2):
            if height is not None:
                data[at + 5:at + 7] = height.to_bytes(2, "big")
            if width is not None:
                data[at + 7:at + 9] = width.to_bytes(2, "big")
            return bytes(data)
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    raise AssertionError("no frame header")


def make_hostile(src, name, bases):
    path = os.path.join(src, name)
    if name == "x.jpg":
        os.mkfifo(path)
    elif name == "z.jpg":
        os.symlink("/dev/zero", path)
    elif name == "y.jpg":
        os.mkdir(path)
    elif name == "short.jpg":
        with open(path, "wb") as f:
            f.write(patched_frame(bases["baseline"], height=1200))
    elif name.startswith("claims"):
        side = int(name[len("claims"):-len(".jpg")])
        with open(path, "wb") as f:
            f.write(patched_frame(bases["progressive"], side, side))
    elif name == "empty.jpg":
        # A download that never finished, a placeholder of a sync client.
        open(path, "wb").close()
    elif name == "zeros.jpg":
        # 2 GB of nothing, as a download preallocates it: no header says a
        # size, and a loader that holds the whole file holds 2 GB.
        with open(path, "wb") as f:
            f.truncate(2 << 30)
    elif name.startswith("text"):
        with open(path, "w") as f:
            f.write(f"{name} is a note, not a picture\n")
    elif name == "deep-frame.jpg":
        # 180 kB of segments (a colour profile and XMP block as large) before
        # a frame header claiming 18,000 px square, every plane at full size.
        data = patched_frame(bases["progressive-444"], 18000, 18000)
        padding = b"".join(b"\xff\xe2" + (60002).to_bytes(2, "big") +
                           bytes(60000) for _ in range(3))
        with open(path, "wb") as f:
            f.write(data[:2] + padding + data[2:])
    elif name == "preview-lies.jpg":
        # A tiny progressive preview whose frame header claims a side of
        # 32,000 pixels: the photo itself costs nothing to decode.
        preview = path + ".preview"
        with open(preview, "wb") as f:
            f.write(patched_frame(bases["small-progressive"], 32000, 24000))
        shutil.copyfile(bases["path"], path)
        subprocess.run(["exiftool", "-q", "-overwrite_original",
                        f"-ThumbnailImage<={preview}", path], check=True,
                       capture_output=True)
        os.remove(preview)


# (name, warning it gets or None for a copy, or "unlisted" for a name the
# scan does not list as a picture). Every one of them among good photos.
HOSTILE = [
    ("good.jpg", None),
    ("x.jpg", "Not a regular file, the original is shown: x.jpg"),
    ("z.jpg", "Not a regular file, the original is shown: z.jpg"),
    ("y.jpg", "unlisted"),
    ("empty.jpg", "No thumbnail, the original is shown: empty.jpg (the file "
                  "is empty)"),
    ("zeros.jpg", "Too large to decode within the memory budget, the "
                  "original is shown: zeros.jpg ("),
    ("short.jpg", "No thumbnail, the original is shown: short.jpg (VipsJpeg: "
                  "Corrupt JPEG data: premature end of data segment)"),
    ("claims30000.jpg", "Too large to decode within the memory budget, the "
                        "original is shown: claims30000.jpg ("),
    ("claims65000.jpg", "Too large to decode within the memory budget, the "
                        "original is shown: claims65000.jpg ("),
    ("preview-lies.jpg", None),
    ("deep-frame.jpg", "Too large to decode within the memory budget, the "
                       "original is shown: deep-frame.jpg ("),
]


def test_hostile_names_and_headers_keep_their_originals_and_the_run_ends(
        engine, box):
    src = os.path.join(box.base, "photos")
    os.makedirs(src)
    base = os.path.join(box.base, "base.jpg")
    magick("-size", "400x300", "gradient:red-blue", "+noise", "Gaussian",
           base)
    progressive = os.path.join(box.base, "progressive.jpg")
    magick(base, "-interlace", "JPEG", progressive)
    small_progressive = os.path.join(box.base, "small-progressive.jpg")
    magick(base, "-resize", "160x120", "-interlace", "JPEG",
           small_progressive)
    progressive_444 = os.path.join(box.base, "progressive-444.jpg")
    magick(base, "-sampling-factor", "1x1", "-interlace", "JPEG",
           progressive_444)
    bases = {"baseline": open(base, "rb").read(),
             "progressive-444": open(progressive_444, "rb").read(),
             "progressive": open(progressive, "rb").read(),
             "small-progressive": open(small_progressive, "rb").read(),
             "path": base}
    shutil.copyfile(base, os.path.join(src, "good.jpg"))
    cases = [case for case in HOSTILE
             if not (engine.wine and case[0] == "short.jpg")]
    for name, _ in cases:
        make_hostile(src, name, bases)
    page = os.path.join(src, "index.html")
    args = ["-s", engine.native_path(src), "-o", engine.native_path(page),
            "-e", "jpg", "--thumbnails"]
    if engine.wine:
        rc, out, _ = engine.run(args, box.work)
        peak = 0
    else:
        rc, out, peak = run_measured(engine, args, box.work)
    lines = mask(decode_lines(engine, out))
    check(rc == 0, f"exit code {rc}: {lines[-5:]}")
    records = manifest(read_page(page))
    warnings = [line for line in lines if "[Warning]" in line]
    for name, warning in cases:
        stem = name[:-len(".jpg")]
        if warning == "unlisted":
            check(stem not in records, f"{name} is listed: {records}")
            continue
        check(stem in records, f"{name} is not on the page")
        if warning is None:
            check("g" in records[stem], f"{name} has no copy")
            continue
        check("g" not in records[stem], f"{name} has a copy")
        if engine.wine and name == "zeros.jpg":
            # No decoder of the system's takes it: a plain failure.
            warning = "No thumbnail, the original is shown: zeros.jpg ("
        mine = [line for line in warnings if f" {name}" in line]
        if engine.wine and name in ("x.jpg", "z.jpg") and not mine:
            continue  # Wine reads no status of a FIFO or device: no copy

        check(len(mine) == 1 and mine[0].startswith("[TS] [Warning] " +
                                                    warning),
              f"{name}: {mine}")
    # A lying header must not cost the machine's memory.
    check(peak < 1536 * 1024, f"peak RSS {peak} kB")


def run_measured(engine, args, cwd):
    """Runs the native engine; (exit code, stdout, peak RSS in kB)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
    env.update(ENGLISH_ENV)
    process = subprocess.Popen([engine.path, *args], cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    out = process.stdout.read()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, out, usage.ru_maxrss


# --- every warning with its own file's words ---------------------------------

def thumbnail_reasons(lines, warning):
    """{file: reason} of the warning lines that begin with `warning`, one
    line per file."""
    reasons = {}
    for line in lines:
        m = re.match(r"^\[TS\] " + re.escape(warning) + r"(\S+) \((.*)\)$",
                     line)
        if m:
            check(m.group(1) not in reasons, f"two warnings: {m.group(1)}")
            reasons[m.group(1)] = m.group(2)
    return reasons


# (name pattern, how many, what its reason must say natively): many failures
# at once, of kinds whose words differ, so that a reason taken from another
# worker's failure shows.
BROKEN = [
    ("text{:03}.png", 120, "not in a known format"),
    ("cut{:03}.jpg", 40, "remature end"),
]


def test_each_warning_carries_its_own_files_reason(engine, box):
    src = os.path.join(box.base, "photos")
    small_photos(src, 24)
    whole = open(os.path.join(src, "p0000.jpg"), "rb").read()
    for pattern, count, _ in BROKEN:
        for k in range(count):
            with open(os.path.join(src, pattern.format(k)), "wb") as f:
                if pattern.endswith(".png"):
                    f.write(b"a note, not a picture\n")
                else:
                    f.write(whole[:len(whole) // 2])
    rc, lines, page = run(engine, box, src, "-e", "jpg,png")
    check(rc == 0, f"exit code {rc}")
    reasons = thumbnail_reasons(lines, "[Warning] No thumbnail, the original "
                                       "is shown: ")
    for pattern, count, words in BROKEN:
        for k in range(count):
            name = pattern.format(k)
            check(name in reasons, f"no warning for {name}")
            check(reasons[name] != "cannot be decoded",
                  f"{name} lost its reason")
            if not engine.wine:
                check(words in reasons[name], f"{name}: {reasons[name]}")
    check(len(reasons) == sum(count for _, count, _ in BROKEN),
          f"warnings for good photos: {sorted(reasons)[:5]}")


def test_a_reason_speaks_the_pages_language(engine, box):
    """With -l ko the warning and the engine's own words of its reason are
    Korean; what the system or the library said stays as it was (libvips'
    own English on Linux, numbers and Windows' words under Wine)."""
    src = os.path.join(box.base, "photos")
    small_photos(src, 2)
    whole = open(os.path.join(src, "p0000.jpg"), "rb").read()
    for name, data in (("note.jpg", b"a note, not a picture\n"),
                       ("cut.jpg", whole[:len(whole) // 2])):
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    rc, lines, _ = run(engine, box, src, "-e", "jpg", "-l", "ko")
    check(rc == 0, f"exit code {rc}: {lines}")
    reasons = thumbnail_reasons(lines, "[경고] 썸네일을 만들 수 없어 원본을 "
                                       "표시합니다: ")
    check(sorted(reasons) == ["cut.jpg", "note.jpg"], f"{lines}")
    for name, reason in reasons.items():
        if engine.wine:
            # The step or the cause the codec named comes first, in Korean;
            # the system's words after it are Wine's.
            check(re.match(r"^[가-힣 ]+(: |$| \()", reason),
                  f"{name}: {reason}")
        else:
            check(re.search(r"[A-Za-z]", reason), f"{name}: {reason}")


@native_only
def test_no_vector_code_is_compiled_at_run_time(engine, box):
    """The crash above is a race inside liborc's code memory, which only
    compiled programs touch; it is rare per run, so this is the check that
    fails every time: liborc's own log shows every program it compiles."""
    src = os.path.join(box.base, "photos")
    small_photos(src, 30)
    env = {k: v for k, v in os.environ.items() if k != "LC_ALL"}
    env.update(ENGLISH_ENV, ORC_DEBUG="4")
    done = subprocess.run(
        [engine.path, "-q", "-s", src, "-o", os.path.join(src, "index.html"),
         "-e", "jpg", "--thumbnails"], env=env, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    log = done.stderr.decode("utf-8", "replace")
    check(done.returncode == 0, f"exit code {done.returncode}")
    if "debug init" not in log:
        pytest.skip("this liborc writes no log")
    compiled = [line for line in log.splitlines()
                if "initializing compiler" in line]
    check(compiled == [], f"{len(compiled)} programs compiled: {compiled[:2]}")
    # The thumbnail and the denser copy of each.
    check(len(copies_in(os.path.join(src, "index_files"))) == 60,
          "not every copy was made")
