#!/usr/bin/env python3
"""Shared pieces of the end-to-end engine tests: the expected texts, the
engine runner, output decoding and masking, and the sandbox trees.

Natively the engine is a POSIX tool ("/" between folder names, LF line
ends). With a runner (Wine) it is the Windows program: "\\" separators,
CR LF line ends, UTF-8 output because stdout is a pipe. Every case runs in
a fresh temporary tree; time stamps and the banner's date are checked for
their form and today's date, then masked before lines are compared.
"""

import datetime
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import traceback

import pytest

# The project version, handed in by tests/cli/CMakeLists.txt: the suite keeps
# no copy of its own that could fall behind.
VERSION = os.environ.get("VISTRANE_VERSION", "")
if not VERSION:
    raise RuntimeError("VISTRANE_VERSION is not set: run the suite through "
                       "ctest, or set it to the project version")

EN = {
    "Init": "Initializing program.",
    "ScanStart": "Starting image file scan in subdirectories...",
    "ScanFolder": "Scanning: ",
    "ScanComplete": "Scan complete. Total files found: ",
    "ExtensionStats": "Extension stats: ",
    "TotalFiles": "Total: ",
    "GenStart": "Starting HTML file generation...",
    "GenSuccess": "[Success] HTML gallery created successfully: ",
    "ErrorInvalidOption": "[Error] Unknown option: ",
    "ErrorPathNotFound": "[Error] Source directory does not exist: ",
    "ErrorFileCreateFail": "[Error] Failed to create HTML file.",
    "ErrorNoImages": "[Warning] No image files found.",
    "CommandLineOptions": "Active configuration:",
    "ConsoleBuild": "Build: ",
    "ConsoleDetectedLang": "Detected Language: ",
    "ConsoleSelectedLang": "Selected Language: ",
    "HelpDescription": "Convert image folder to HTML gallery",
    "HTMLTitle": "Image Gallery",
    "ExitCodes": [
        "Success",
        "Parameter error",
        "Path error (source directory not found)",
        "Output error (failed to create HTML file)",
    ],
    "Headings": ["Usage", "Main options", "System options", "Exit Code",
                 "Examples"],
    "UsageTail": " [options]",
    "OptionLines": [
        "  -s, --src <path>         Source directory (default: current folder)",
        "  -o, --out <filename>     Output HTML filename (default: index.html)",
        "  -e, --ext <extensions>   File extensions (default: png, comma-separated)",
        "  -t, --thumb-size <px>    Thumbnail size (default: 100)",
        "  -b, --bg-color <hex>     Background color (default: #E6E6FA)",
        "  --theme <theme>          Color theme (light/dark, default: light)",
        "  --title <title>          Page title (default: Image Gallery)",
        "  -l, --lang <code>        Language (auto/en/ko, default: auto)",
        "  -p, --per-page <num>     Images per page (default: 10)",
        "  --report-theme <theme>   Report theme (dark/light, default: dark)",
        "  --thumbnails             Write thumbnails into <page>_files beside the page",
        "  --no-previews            Thumbnails from the photos, never their previews",
        "  -q, --quiet              Suppress all console output (for batch)",
        "  -h, --help               Print this help and exit",
        "  -v, --version            Print version only and exit",
    ],
}

KO = {
    "Init": "프로그램을 초기화합니다.",
    "ScanStart": "하위 디렉토리 이미지 파일 검색을 시작합니다...",
    "ScanFolder": "스캔: ",
    "ScanComplete": "검색 완료. 총 발견된 파일 수: ",
    "ExtensionStats": "확장자 통계: ",
    "TotalFiles": "전체: ",
    "GenStart": "HTML 파일 생성을 시작합니다...",
    "GenSuccess": "[성공] HTML 갤러리가 성공적으로 생성되었습니다: ",
    "ErrorInvalidOption": "[오류] 존재하지 않는 옵션: ",
    "ErrorPathNotFound": "[오류] 소스 디렉토리가 존재하지 않습니다: ",
    "ErrorFileCreateFail": "[오류] HTML 파일을 생성할 수 없습니다.",
    "ErrorNoImages": "[경고] 발견된 이미지 파일이 없습니다.",
    "CommandLineOptions": "활성 설정:",
    "ConsoleBuild": "빌드: ",
    "ConsoleDetectedLang": "감지된 언어: ",
    "ConsoleSelectedLang": "선택된 언어: ",
    "HelpDescription": "이미지 폴더를 HTML 갤러리로 변환",
    "HTMLTitle": "이미지 갤러리",
    "ExitCodes": [
        "성공",
        "파라미터 오류",
        "경로 오류 (소스 디렉토리 없음)",
        "출력 오류 (HTML 파일 생성 실패)",
    ],
    "Headings": ["사용법", "주요 옵션", "시스템 옵션", "Exit Code", "예시"],
    "UsageTail": " [옵션]",
    "OptionLines": [
        "  -s, --src <경로>         스캔할 디렉토리 (기본: 현재 폴더)",
        "  -o, --out <파일명>       출력 HTML 파일명 (기본: index.html)",
        "  -e, --ext <확장자>       포함할 확장자 (기본: png, 콤마 구분)",
        "  -t, --thumb-size <px>  썸네일 크기 (기본: 100)",
        "  -b, --bg-color <hex>   배경 색상 (기본: #E6E6FA)",
        "  --theme <테마>           색상 테마 (light/dark, 기본: light)",
        "  --title <제목>           페이지 제목 (기본: 이미지 갤러리)",
        "  -l, --lang <코드>        언어 (auto/en/ko, 기본: auto)",
        "  -p, --per-page <수>      페이지당 이미지 수 (기본: 10)",
        "  --report-theme <테마>    리포트 테마 (dark/light, 기본: dark)",
        "  --thumbnails             페이지 옆 <페이지>_files 폴더에 썸네일 작성",
        "  --no-previews            사진 안의 미리보기 대신 사진에서 썸네일 작성",
        "  -q, --quiet              모든 콘솔 출력 생략 (배치용)",
        "  -h, --help               이 도움말 출력 후 종료",
        "  -v, --version            버전만 출력 후 종료",
    ],
}



def installed_locales():
    try:
        out = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.decode()
    except OSError:
        return set()
    return {name.strip().lower().replace("utf-8", "utf8")
            for name in out.splitlines()}


# The native engine only reads these variables. Wine also takes its
# character set from them: without the locale installed it falls back to
# one in which non-ASCII file names and arguments do not survive.
LOCALES = installed_locales()
KOREAN_LOCALE_INSTALLED = "ko_kr.utf8" in LOCALES
ENGLISH_ENV = {"LC_ALL": "en_US.UTF-8" if "en_us.utf8" in LOCALES
               else "C.UTF-8"}
KOREAN_ENV = {"LC_ALL": "ko_KR.UTF-8"}

# The fixture tree: (relative path, is folder). Names cover the extension
# rules (case, dot first, no dot, double extension, space after the dot),
# a hidden file, a folder whose images lie only below it, an empty folder
# and non-ASCII names.
TREE = [
    ("top.png", False),
    ("Upper.PNG", False),
    ("mixed.Png", False),
    (".hidden.png", False),
    ("notes.txt", False),
    ("png", False),
    (".png", False),
    ("d.png.bak", False),
    ("photo.final version", False),
    ("only_sub", True),
    ("only_sub/deeper", True),
    ("only_sub/deeper/a.png", False),
    ("only_sub/deeper/b.jpg", False),
    ("empty", True),
    ("trip", True),
    ("trip/day1", True),
    ("trip/day1/c.png", False),
    ("trip/day1/c2.JPG", False),
    ("trip/d.PNG", False),
    ("trip/e.gif", False),
    ("사진", True),
    ("사진/가을.png", False),
    ("with space", True),
    ("with space/my photo.png", False),
]


class Failure(AssertionError):
    pass


def skip(reason):
    pytest.skip(reason)


class Engine:
    def __init__(self, path, runner, contact):
        self.path = os.path.abspath(path)
        self.runner = runner
        self.contact = contact
        self.wine = bool(runner)
        self.sep = "\\" if self.wine else "/"
        self.eol = b"\r\n" if self.wine else b"\n"
        self.program = os.path.basename(self.path)
        self.last_run = None

    def run(self, args, cwd, env_extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
        env.update(env_extra if env_extra is not None else ENGLISH_ENV)
        env["WINEDEBUG"] = "-all"
        command = ([self.runner] if self.wine else []) + [self.path] + args
        done = subprocess.run(command, cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        self.last_run = (args, done.returncode, done.stderr)
        return done.returncode, done.stdout, done.stderr

    def native_path(self, unix_path):
        """The path as the engine sees it: Z:\\... under Wine."""
        if not self.wine:
            return unix_path
        return wine_path(unix_path)


@functools.lru_cache(maxsize=None)
def wine_path(unix_path):
    """winepath -w, asked once per path. On a busy machine a Wine program
    now and then fails to start (exit code 1, no output): it is asked
    again."""
    winepath = shutil.which("winepath") or "winepath"
    env = dict(os.environ, WINEDEBUG="-all")
    for attempt in range(3):
        done = subprocess.run([winepath, "-w", unix_path], env=env,
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        if done.returncode == 0 and done.stdout.strip():
            break
    done.check_returncode()
    return done.stdout.decode("utf-8").strip()


# --- output handling ---------------------------------------------------------

STAMP = re.compile(r"^\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\] ")
BUILD = re.compile(r"^(Build: |빌드: )(\d{4}-\d{2}-\d{2})  ")


def runs_at_once(engine, arguments, cwd, env, timeout=120):
    """Starts one engine run per argument list at the same moment and waits
    for them all: [(exit code, stdout, stderr)] in order. Wine now and then
    fails to start one of many programs started at once (exit code 1 and
    not even the engine's banner); such a run is started again alone and
    must then succeed, as Windows starts them all."""
    commands = [([engine.runner] if engine.wine else []) + [engine.path] +
                list(args) for args in arguments]
    runs = [subprocess.Popen(command, cwd=cwd, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE) for command in commands]
    ended = []
    for command, run in zip(commands, runs):
        out, err = run.communicate(timeout=timeout)
        code = run.returncode
        if engine.wine and code == 1 and not out and not err:
            again = subprocess.run(command, cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=timeout)
            code, out, err = again.returncode, again.stdout, again.stderr
        ended.append((code, out, err))
    return ended


def todays_dates():
    now = datetime.datetime.now()
    return {(now - datetime.timedelta(minutes=m)).strftime("%Y-%m-%d")
            for m in (0, 5)} | {
                (now + datetime.timedelta(minutes=5)).strftime("%Y-%m-%d")}


def decode_lines(engine, raw):
    """Checks line ends, encoding and colour codes; returns the lines."""
    if raw.startswith(b"\xef\xbb\xbf"):
        raise Failure("output starts with a byte order mark")
    if b"\x1b" in raw:
        raise Failure("colour escape codes in redirected output")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Failure(f"output is not UTF-8: {error}")
    if not text:
        return []
    if engine.wine:
        if re.search(r"(?<!\r)\n", text) or re.search(r"\r(?!\n)", text):
            raise Failure(f"line ends are not all CR LF: {raw[:200]!r}")
        text = text.replace("\r\n", "\n")
    elif "\r" in text:
        raise Failure("CR in native output")
    if not text.endswith("\n"):
        raise Failure(f"last line has no line end: {text[-80:]!r}")
    return text[:-1].split("\n")


def mask(lines):
    dates = todays_dates()
    masked = []
    for line in lines:
        stamp = STAMP.match(line)
        if stamp:
            y, mo, d, h, mi, s = (int(g) for g in stamp.groups())
            valid = (f"{y:04d}-{mo:02d}-{d:02d}" in dates and h < 24
                     and mi < 60 and s < 60)
            if valid:
                line = "[TS] " + line[stamp.end():]
        build = BUILD.match(line)
        if build and build.group(2) in dates:
            line = build.group(1) + "<DATE>  " + line[build.end():]
        masked.append(line)
    return masked


def compare_lines(expected, actual):
    if expected == actual:
        return
    out = ["output differs:"]
    for i in range(max(len(expected), len(actual))):
        e = expected[i] if i < len(expected) else "<none>"
        a = actual[i] if i < len(actual) else "<none>"
        mark = "  " if e == a else "!!"
        out.append(f" {mark} expected {e!r}")
        if e != a:
            out.append(f"    actual   {a!r}")
    raise Failure("\n".join(out))


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- expected output ---------------------------------------------------------

def banner(engine, t, language, detected):
    label = t["ConsoleDetectedLang"] if detected else t["ConsoleSelectedLang"]
    return [
        "Vistrane v" + VERSION,
        t["HelpDescription"],
        t["ConsoleBuild"] + "<DATE>  " + engine.contact,
        "",
        label + language,
        "",
    ]


def settings(t, src, out="index.html", ext="png", per_page=10,
             report="dark", title=None):
    return [
        t["CommandLineOptions"],
        "  --src: " + src,
        "  --out: " + out,
        "  --ext: " + ext,
        "  --per-page: " + str(per_page),
        "  --report-theme: " + report,
        "  --title: " + (t["HTMLTitle"] if title is None else title),
        "",
    ]


def help_lines(engine, t, language, detected):
    h = t["Headings"]
    p = engine.program
    return (banner(engine, t, language, detected) + [
        h[0] + ": " + p + t["UsageTail"],
        "",
        h[1] + ":",
    ] + t["OptionLines"][:-2] + ["", h[2] + ":"] + t["OptionLines"][-2:] + [
        "",
        h[3] + ":",
    ] + [f"  {code}  {text}" for code, text in enumerate(t["ExitCodes"])] + [
        "",
        h[4] + ":",
        "  " + p,
        "  " + p + ' -s "C:\\Photos" -o gallery.html',
        "  " + p + " -e jpg,png,gif --theme dark -p 20",
    ])


def extension_of(name):
    dot = name.rfind(".")
    if dot <= 0 or " " in name[dot + 1:]:
        return ""
    return name[dot + 1:]


def ntfs_order_key(name):
    """NTFS's order, which the POSIX engine lists in: ordinal UTF-16 code
    units of the upper-cased name (simple case mapping, BMP only), ties in
    byte order, names that are not UTF-8 last."""
    raw = os.fsencode(name)
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        return (1, b"", raw)
    upper = "".join(
        c.upper() if ord(c) <= 0xFFFF and len(c.upper()) == 1 else c
        for c in text)
    return (0, upper.encode("utf-16-be"), raw)


def scan_model(root, extensions, sep, ordered=True):
    """Walks root in the engine's listing order (ordered), or in the order
    this system lists it. Returns (folder labels in log order, image relative
    paths, folder parent links for the order check)."""
    labels, images, parents = [], [], {}

    def walk(relative):
        logged = False
        with os.scandir(os.path.join(root, relative.replace(sep, "/"))) as it:
            entries = list(it)
        if ordered:
            entries.sort(key=lambda entry: ntfs_order_key(entry.name))
        for entry in entries:
            if entry.is_dir():
                child = relative + entry.name + sep
                parents[child] = relative
                walk(child)
            elif extension_of(entry.name).lower() in extensions:
                if not logged:
                    labels.append(relative or "(root)")
                    logged = True
                images.append(relative + entry.name)

    walk("")
    return labels, images, parents


def check_scan_order(actual_labels, parents):
    """Wine lists folders in its own order: every subtree's lines must still
    come as one unbroken run, which only a depth-first walk gives."""
    folders = set(parents) | {""}

    def key(label):
        return "" if label == "(root)" else label

    index = {key(l): i for i, l in enumerate(actual_labels)}
    for folder in folders:
        inside = [i for f, i in index.items()
                  if f.startswith(folder) or folder == ""]
        if inside and max(inside) - min(inside) + 1 != len(inside):
            raise Failure(f"lines of folder {folder!r} are not contiguous: "
                          f"{actual_labels}")


def stats_pairs(line, t):
    """Splits an extension statistics line into ({ext: count}, total)."""
    prefix = "[TS] " + t["ExtensionStats"]
    check(line.startswith(prefix), f"not a statistics line: {line!r}")
    body = line[len(prefix):]
    match = re.fullmatch(r"(.*) \(" + re.escape(t["TotalFiles"]) +
                         r" (\d+)\)", body)
    check(match is not None, f"statistics line has no total: {line!r}")
    pairs = {}
    for part in match.group(1).split(", "):
        ext, _, count = part.partition(": ")
        check(count.isdigit() and ext not in pairs,
              f"bad pair {part!r} in {line!r}")
        pairs[ext] = int(count)
    return pairs, int(match.group(2))


def expected_stats(images):
    counts = {}
    for path in images:
        ext = extension_of(path.replace("\\", "/").split("/")[-1]).lower()
        counts[ext] = counts.get(ext, 0) + 1
    return counts


def check_run(engine, t, lines, root, extensions, final):
    """The run lines after the settings block, up to and including the
    statistics line, against a walk of root; then the closing lines."""
    labels, images, parents = scan_model(root, extensions, engine.sep,
                                         ordered=not engine.wine)
    head = ["[TS] " + t["Init"], "[TS] " + t["ScanStart"]]
    compare_lines(head, lines[:2])
    folder_prefix = "[TS] " + t["ScanFolder"]
    n = len(labels)
    actual_labels = [l[len(folder_prefix):] for l in lines[2:2 + n]
                     if l.startswith(folder_prefix)]
    if engine.wine:
        compare_lines(sorted(labels), sorted(actual_labels))
        check_scan_order(actual_labels, parents)
    else:
        compare_lines(labels, actual_labels)
    rest = lines[2 + n:]
    compare_lines(["[TS] " + t["ScanComplete"] + str(len(images))], rest[:1])
    check(len(rest) >= 2, f"nothing after the scan count: {lines}")
    pairs, total = stats_pairs(rest[1], t)
    check(pairs == expected_stats(images) and total == len(images),
          f"statistics {pairs} total {total}, expected "
          f"{expected_stats(images)} total {len(images)}")
    compare_lines(["[TS] " + t["GenStart"]] + final, rest[2:])
    return images


# --- fixtures ----------------------------------------------------------------

def make_tree(root):
    os.makedirs(root)
    for relative, is_folder in TREE:
        path = os.path.join(root, relative)
        if is_folder:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb"):
                pass


class Sandbox:
    """work/ (the usual working folder) with tree/, noimg/ and empty/."""

    def __init__(self, engine):
        self.base = tempfile.mkdtemp(prefix="vistrane-cli-")
        self.work = os.path.join(self.base, "work")
        self.tree = os.path.join(self.work, "tree")
        make_tree(self.tree)
        os.makedirs(os.path.join(self.work, "noimg", "sub"))
        for name in ("noimg/notes.txt", "noimg/sub/readme.md",
                     "noimg/sub/picture.png.txt"):
            open(os.path.join(self.work, name), "wb").close()
        os.makedirs(os.path.join(self.work, "empty"))

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)


def put(path, data=b"picture"):
    """Writes a small file, making its folder when needed."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_page(path):
    check(os.path.isfile(path), f"no page at {path}")
    with open(path, "rb") as f:
        data = f.read()
    check(not data.startswith(b"\xef\xbb\xbf"), "page starts with a BOM")
    check(data.startswith(b"<!DOCTYPE html>"),
          f"page does not start with <!DOCTYPE html>: {data[:40]!r}")
    return data


def native_only(function):
    """Marks a case that needs POSIX behaviour (symlinks and the like)."""
    return pytest.mark.native_only(function)
