"""The engine end to end: exact console lines, exit codes and page bytes."""

import os

from cli_support import *  # noqa: F401,F403
from cli_support import native_only




def test_version_bytes(engine, box):
    """Version prints exactly the version, without a line end."""
    for args in (["-v"], ["--version"], ["-q", "-v"], ["-v", "-s", "nope"]):
        rc, out, _ = engine.run(args, box.work)
        check(rc == 0, f"{args}: exit code {rc}")
        check(out == VERSION.encode(), f"{args}: printed {out!r}")


def test_help_texts(engine, box):
    """Help in English and Korean, help beats version, quiet keeps help."""
    table = [
        (["-h"], ENGLISH_ENV, EN, "en", True),
        (["--help"], KOREAN_ENV, KO, "ko", True),
        (["-v", "-h"], ENGLISH_ENV, EN, "en", True),
        (["-h", "-v"], ENGLISH_ENV, EN, "en", True),
        (["-q", "-h"], ENGLISH_ENV, EN, "en", True),
        (["--lang", "KO", "-h"], ENGLISH_ENV, KO, "ko", False),
        (["-l", "en", "-h"], KOREAN_ENV, EN, "en", False),
        (["--language", "de", "-h"], KOREAN_ENV, EN, "en", False),
    ]
    for args, env, t, language, detected in table:
        rc, out, _ = engine.run(args, box.work, env)
        check(rc == 0, f"{args}: exit code {rc}")
        try:
            compare_lines(help_lines(engine, t, language, detected),
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{args} with {env}: {failure}")


def test_default_run(engine, box):
    """Default run in the working folder: banner, settings, scan, page."""
    rc, out, _ = engine.run([], box.tree)
    lines = mask(decode_lines(engine, out))
    src = engine.native_path(box.tree) + engine.sep
    compare_lines(banner(engine, EN, "en", True) + settings(EN, src),
                  lines[:14])
    check_run(engine, EN, lines[14:], box.tree, {"png"},
              ["[TS] " + EN["GenSuccess"] + "index.html"])
    check(rc == 0, f"exit code {rc}")
    page = read_page(os.path.join(box.tree, "index.html"))
    check_libraries(page)


def check_libraries(page):
    # The page carries the installed library texts unchanged: the lightbox
    # style sheet as the head's second style element; jQuery, then the
    # lightbox script, as script elements of their own right after the
    # gallery and before the file table, so the head holds no script at all.
    modules = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                           "..", "node_modules")
    def text(*parts):
        with open(os.path.join(modules, *parts), "rb") as f:
            return f.read()
    head_end = page.index(b"</head><body>")
    head = page[:head_end]
    jquery = b"<script>\r\n" + text("jquery", "dist", "jquery.min.js") + \
        b"\r\n</script>\r\n"
    popup = b"<script>\r\n" + text("magnific-popup", "dist",
                                   "jquery.magnific-popup.min.js") + \
        b"\r\n</script>\r\n"
    style = b"\r\n<style>" + text("magnific-popup", "dist",
                                   "magnific-popup.css") + b"</style>\r\n"
    at_style = head.find(style)
    check(at_style > 0 and head.count(b"<style>") == 2,
          "the lightbox style is not the second style element, unchanged")
    check(b"<script" not in head, "the head holds a script")
    at_gallery, at_jquery, at_info = (page.find(b"<div class='gallery'"),
                                      page.find(jquery),
                                      page.find(b"<div class='info-section'>"))
    check(head_end < at_gallery < at_jquery < at_info and
          page.count(jquery) == 1 and
          page.startswith(popup, at_jquery + len(jquery)) and
          page.rfind(b"</div>\r\n", 0, at_jquery) + 8 == at_jquery,
          "jQuery and the lightbox script are not the two scripts right after "
          "the gallery, unchanged and in that order")


def test_korean_run(engine, box):
    """Korean run: every line Korean, UTF-8 without BOM."""
    if engine.wine and not KOREAN_LOCALE_INSTALLED:
        skip("ko_KR.UTF-8 is not installed, so Wine cannot pass "
                   "Korean names (apt-get install locales; locale-gen "
                   "ko_KR.UTF-8)")
    rc, out, _ = engine.run(["-s", "tree", "-o", "갤러리.html"], box.work,
                            KOREAN_ENV)
    lines = mask(decode_lines(engine, out))
    compare_lines(banner(engine, KO, "ko", True) +
                  settings(KO, "tree" + engine.sep, out="갤러리.html"),
                  lines[:14])
    check_run(engine, KO, lines[14:], box.tree, {"png"},
              ["[TS] " + KO["GenSuccess"] + "갤러리.html"])
    check(rc == 0, f"exit code {rc}")
    read_page(os.path.join(box.work, "갤러리.html"))


def test_settings_block(engine, box):
    """Options shown in the settings block as typed or normalised."""
    s = engine.sep
    table = [
        # args, settings overrides, extension set of the scan
        (["-s", "tree", "-o", "g.html", "-e", "PNG, gif", "-p", "20px",
          "--report-theme", "Light", "--title", "Trip"],
         dict(src="tree" + s, out="g.html", ext="PNG, gif", per_page=20,
              report="light", title="Trip"), {"png", "gif"}),
        (["-s", "tree" + s, "-o", "g.html", "-e", "JPG, .png", "-p", "-3",
          "--report-theme", "DARK"],
         dict(src="tree" + s, out="g.html", ext="JPG, .png", per_page=-3),
         {"jpg", "png"}),
        (["-s", "tree", "-o", "g.html", "--title", "Image Gallery", "-p",
          "$1F", "-t", "abc", "-b", " #abc ", "--theme", "DARK", ""],
         dict(src="tree" + s, out="g.html", per_page=31), {"png"}),
        # Later values win; an empty argument is ignored.
        (["-s", "nope", "-s", "tree", "-o", "x.html", "-o", "g.html", "",
          "-e", "gif"],
         dict(src="tree" + s, out="g.html", ext="gif"), {"gif"}),
    ]
    for args, fields, extensions in table:
        rc, out, _ = engine.run(args, box.work)
        lines = mask(decode_lines(engine, out))
        try:
            compare_lines(banner(engine, EN, "en", True) +
                          settings(EN, **fields), lines[:14])
            check_run(engine, EN, lines[14:], box.tree, extensions,
                      ["[TS] " + EN["GenSuccess"] + "g.html"])
            check(rc == 0, f"exit code {rc}")
            read_page(os.path.join(box.work, "g.html"))
            check(not os.path.exists(os.path.join(box.tree, "g.html")),
                  "page written into the source folder, not the working one")
        except Failure as failure:
            raise Failure(f"{args}: {failure}")


def test_subfolder_source(engine, box):
    """A subfolder as source: its own files are (root)."""
    rc, out, _ = engine.run(["-s", "tree" + engine.sep + "trip", "-e",
                             "png,jpg,gif", "-o", "t.html"], box.work)
    lines = mask(decode_lines(engine, out))
    compare_lines(["  --src: tree" + engine.sep + "trip" + engine.sep],
                  lines[7:8])
    check_run(engine, EN, lines[14:], os.path.join(box.tree, "trip"),
              {"png", "jpg", "gif"},
              ["[TS] " + EN["GenSuccess"] + "t.html"])
    check(rc == 0, f"exit code {rc}")


def test_page_replaced(engine, box):
    """An existing page is replaced."""
    target = os.path.join(box.work, "out.html")
    with open(target, "wb") as f:
        f.write(b"old page")
    rc, _, _ = engine.run(["-q", "-s", "tree", "-o", "out.html"], box.work)
    check(rc == 0, f"exit code {rc}")
    read_page(target)
    check(sorted(os.listdir(box.work)) == ["empty", "noimg", "out.html",
                                           "tree"],
          f"files left beside the page: {sorted(os.listdir(box.work))}")


def test_parameter_errors(engine, box):
    """Parameter errors: one error line, exit code 1, nothing else."""
    table = [
        (["--bogus"], "--bogus"),
        (["/unittest"], "/unittest"),
        (["--testall"], "--testall"),
        (["--src=x"], "--src=x"),
        (["-S", "tree"], "-S"),
        (["-"], "-"),
        ([" -x "], " -x "),
        (["-s"], "-s"),
        (["-o", "a.html", "--title"], "--title"),
        (["-b", "e6e6fa"], "-b E6E6FA"),
        (["--bg-color", " #12345 "], "--bg-color #12345"),
        (["-b", "red"], "-b RED"),
        (["-b", ""], "-b "),
        (["--report-theme", "Blue"], "--report-theme blue"),
        (["--report-theme"], "--report-theme"),
        (["-h", "--bogus"], "--bogus"),
        (["--bogus", "-h"], "--bogus"),
        (["-v", "--nope"], "--nope"),
        # The walk stops at the first bad argument.
        (["--first", "--second"], "--first"),
        (["--bogus", "-q"], "--bogus"),
    ]
    for args, rest in table:
        rc, out, _ = engine.run(args, box.work)
        try:
            check(rc == 1, f"exit code {rc}")
            compare_lines(["[TS] " + EN["ErrorInvalidOption"] + rest],
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{args}: {failure}")


def test_path_errors(engine, box):
    """Path errors: missing folder, no images, only commas: exit code 2."""
    s = engine.sep
    missing = ["[TS] " + EN["ErrorPathNotFound"]]
    scanned_nothing = ["[TS] " + EN["Init"], "[TS] " + EN["ScanStart"],
                       "[TS] " + EN["ScanComplete"] + "0",
                       "[TS] " + EN["ErrorNoImages"]]
    table = [
        (["-s", "nope"], settings(EN, "nope" + s),
         [missing[0] + "nope" + s]),
        (["-s", "tree" + s + "nope" + s], settings(EN, "tree" + s + "nope" + s),
         [missing[0] + "tree" + s + "nope" + s]),
        # A value is always taken, even one that looks like an option.
        (["-s", "-o"], settings(EN, "-o" + s), [missing[0] + "-o" + s]),
        (["-s", "noimg"], settings(EN, "noimg" + s), scanned_nothing),
        (["-s", "empty"], settings(EN, "empty" + s), scanned_nothing),
        (["-s", "tree", "-e", ", ,,"], settings(EN, "tree" + s, ext=", ,,"),
         scanned_nothing),
        (["-s", "tree", "-e", "bmp"], settings(EN, "tree" + s, ext="bmp"),
         scanned_nothing),
    ]
    for args, block, tail in table:
        rc, out, _ = engine.run(args, box.work)
        try:
            check(rc == 2, f"exit code {rc}")
            compare_lines(banner(engine, EN, "en", True) + block + tail,
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{args}: {failure}")
    check(not os.path.exists(os.path.join(box.work, "index.html")),
          "a page was written by a failed run")


def test_output_errors(engine, box):
    """Output errors: the page cannot be created, exit code 3."""
    # A missing folder, a folder in the way, and (natively) a full disk.
    targets = ["missing" + engine.sep + "out.html", "empty"]
    if not engine.wine:
        targets.append("/dev/full")
    for target in targets:
        rc, out, _ = engine.run(["-s", "tree", "-o", target], box.work)
        lines = mask(decode_lines(engine, out))
        try:
            check(rc == 3, f"exit code {rc}")
            compare_lines(["  --out: " + target], lines[8:9])
            check_run(engine, EN, lines[14:], box.tree, {"png"},
                      ["[TS] " + EN["ErrorFileCreateFail"]])
        except Failure as failure:
            raise Failure(f"-o {target}: {failure}")
    check(not os.path.exists(os.path.join(box.work, "missing")),
          "the missing folder was created")
    check(os.path.isdir(os.path.join(box.work, "empty")) and
          not os.listdir(os.path.join(box.work, "empty")),
          "the folder in the way was changed")
    check(sorted(os.listdir(box.work)) == ["empty", "noimg", "tree"],
          f"failed runs left files behind: {sorted(os.listdir(box.work))}")


def test_quiet_mode(engine, box):
    """Quiet mode prints nothing; the exit code tells."""
    table = [
        (["-q", "-s", "tree", "-o", "q.html"], 0),
        (["-s", "tree", "--quiet", "-o", "q2.html"], 0),
        (["-q", "-s", "nope"], 2),
        (["-q", "-s", "noimg"], 2),
        (["-q", "-s", "tree", "-e", ","], 2),
        (["-q", "-s", "tree", "-o", "missing" + engine.sep + "q.html"], 3),
        (["-q", "--bogus"], 1),
        (["-q", "-b", "#12"], 1),
        (["-q", "--report-theme"], 1),
    ]
    for args, code in table:
        rc, out, _ = engine.run(args, box.work)
        check(rc == code and out == b"",
              f"{args}: exit code {rc} (expected {code}), printed {out!r}")
    read_page(os.path.join(box.work, "q.html"))
    read_page(os.path.join(box.work, "q2.html"))


def test_language_of_errors(engine, box):
    """Errors before the second load speak the detected language."""
    table = [
        (ENGLISH_ENV, ["--lang", "ko", "--bogus"], EN, "--bogus"),
        (ENGLISH_ENV, ["-l", "ko", "-b", "#xyz"], EN, "-b #XYZ"),
        (KOREAN_ENV, ["--lang", "en", "--bogus"], KO, "--bogus"),
        (KOREAN_ENV, ["--language", "EN", "-p"], KO, "-p"),
    ]
    for env, args, t, rest in table:
        rc, out, _ = engine.run(args, box.work, env)
        try:
            check(rc == 1, f"exit code {rc}")
            compare_lines(["[TS] " + t["ErrorInvalidOption"] + rest],
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{env} {args}: {failure}")


def test_language_option(engine, box):
    """The language option switches every later line."""
    s = engine.sep
    table = [
        (ENGLISH_ENV, ["-l", "KO"], KO, "ko", None),
        (KOREAN_ENV, ["--lang", "en"], EN, "en", None),
        (KOREAN_ENV, ["--lang", "ja"], EN, "en", None),
        # The default title, typed, is still the localised one.
        (ENGLISH_ENV, ["-l", "ko", "--title", "Image Gallery"], KO, "ko",
         None),
        (KOREAN_ENV, ["--title", "My Pics"], KO, "ko", "My Pics"),
    ]
    for env, args, t, language, title in table:
        rc, out, _ = engine.run(["-s", "nope"] + args, box.work, env)
        detected = not any(a in ("-l", "--lang") for a in args)
        try:
            check(rc == 2, f"exit code {rc}")
            compare_lines(banner(engine, t, language, detected) +
                          settings(t, "nope" + s, title=title) +
                          ["[TS] " + t["ErrorPathNotFound"] + "nope" + s],
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{env} {args}: {failure}")


@native_only
def test_posix_language_order(engine, box):
    """POSIX language order: LC_ALL, then LC_MESSAGES, then LANG."""
    table = [
        ({"LC_ALL": "ko_KR.UTF-8", "LANG": "en_US.UTF-8"}, KO, "ko"),
        ({"LC_ALL": "en_GB.UTF-8", "LC_MESSAGES": "ko_KR.UTF-8"}, EN, "en"),
        ({"LC_MESSAGES": "ko_KR.UTF-8", "LANG": "en_US.UTF-8"}, KO, "ko"),
        ({"LC_ALL": "", "LC_MESSAGES": "", "LANG": "ko_KR.UTF-8"}, KO, "ko"),
        ({"LANG": "ko"}, KO, "ko"),
        ({"LANG": "kok_IN"}, EN, "en"),
        ({"LANG": "de_DE.UTF-8"}, EN, "en"),
        ({}, EN, "en"),
    ]
    for env, t, language in table:
        rc, out, _ = engine.run(["-s", "nope"], box.work, env)
        try:
            check(rc == 2, f"exit code {rc}")
            compare_lines(banner(engine, t, language, True) +
                          settings(t, "nope/") +
                          ["[TS] " + t["ErrorPathNotFound"] + "nope/"],
                          mask(decode_lines(engine, out)))
        except Failure as failure:
            raise Failure(f"{env}: {failure}")


def test_absolute_paths(engine, box):
    """Absolute source folder and output path."""
    page = os.path.join(box.base, "abs.html")
    tree, shown_page = engine.native_path(box.tree), engine.native_path(page)
    cwd = box.base if engine.wine else "/"
    rc, out, err = engine.run(["-s", tree, "-o", shown_page], cwd)
    lines = mask(decode_lines(engine, out))
    compare_lines(["  --src: " + tree + engine.sep, "  --out: " + shown_page],
                  lines[7:9])
    check_run(engine, EN, lines[14:], box.tree, {"png"},
              ["[TS] " + EN["GenSuccess"] + shown_page])
    check(engine.wine or err == b"", f"stderr: {err!r}")
    check(rc == 0, f"exit code {rc}")
    read_page(page)


def test_folder_with_space(engine, box):
    """A source folder with a space in its name."""
    folder = "tree" + engine.sep + "with space"
    rc, out, _ = engine.run(["-s", folder, "-o", "my page.html"], box.work)
    lines = mask(decode_lines(engine, out))
    compare_lines(["  --src: " + folder + engine.sep,
                   "  --out: my page.html"], lines[7:9])
    check_run(engine, EN, lines[14:], os.path.join(box.tree, "with space"),
              {"png"}, ["[TS] " + EN["GenSuccess"] + "my page.html"])
    check(rc == 0, f"exit code {rc}")
    read_page(os.path.join(box.work, "my page.html"))


@native_only
def test_folder_links(engine, box):
    """Folder links are followed, a link back up ends, and a folder reached
    through a second link is not scanned again."""
    root = os.path.join(box.work, "linked")
    os.makedirs(os.path.join(root, "a", "b"))
    for name in ("r.png", "a/b/x.png"):
        open(os.path.join(root, name), "wb").close()
    os.symlink("a", os.path.join(root, "alias"))
    os.symlink("../..", os.path.join(root, "a", "b", "up"))
    rc, out, _ = engine.run(["-q", "-s", "linked", "-o", "l.html"], box.work)
    check(rc == 0 and out == b"", f"exit code {rc}, printed {out!r}")
    rc, out, _ = engine.run(["-s", "linked", "-o", "l.html"], box.work)
    lines = mask(decode_lines(engine, out))
    prefix = "[TS] " + EN["ScanFolder"]
    labels = [l[len(prefix):] for l in lines if l.startswith(prefix)]
    check(labels == ["a/b/", "(root)"], f"folders scanned: {labels}")
    count = [l for l in lines if l.startswith("[TS] " + EN["ScanComplete"])]
    check(count and int(count[0].rsplit(" ", 1)[1]) == 2,
          f"scan count: {count}")


def test_deep_folders(engine, box):
    """Folders deeper than 260 characters are scanned."""
    # Windows limits plain paths to 260 characters; the listing goes through
    # long paths, so nothing deeper silently drops out of the gallery.
    parts = ["folder_with_a_rather_long_name_%02d" % i for i in range(12)]
    deep = os.path.join(box.work, "deep", *parts)
    os.makedirs(deep)
    open(os.path.join(deep, "bottom.png"), "wb").close()
    open(os.path.join(box.work, "deep", "top.png"), "wb").close()
    check(len(os.path.join("deep", *parts)) > 260, "tree not deep enough")
    rc, out, _ = engine.run(["-s", "deep", "-o", "d.html"], box.work)
    lines = mask(decode_lines(engine, out))
    check(rc == 0, f"exit code {rc}")
    check("[TS] " + EN["ScanComplete"] + "2" in lines, f"lines: {lines}")
    label = "[TS] " + EN["ScanFolder"] + engine.sep.join(parts) + engine.sep
    check(label in lines, f"no line for the deep folder: {lines}")
