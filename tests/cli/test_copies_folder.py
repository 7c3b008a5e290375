"""The folder of copies beside a page is the engine's own: it is never a
source of pictures, nothing the engine did not make is ever removed from it,
a folder of that name the engine did not make is refused, a page that is no
file in a folder gets none, and runs at once on one page never leave the
page in place naming a copy that is gone. Photos are made with ImageMagick
at test time; the Windows build runs the same cases through Wine."""

import fcntl
import os
import re
import shutil
import subprocess
import urllib.parse
import urllib.request

import pytest

from cli_support import ENGLISH_ENV, KOREAN_ENV, check, decode_lines, \
    native_only, read, read_page, runs_at_once

pytestmark = pytest.mark.skipif(not shutil.which("convert"),
                                reason="ImageMagick makes the photos")

COPY_NAME = re.compile(r"^[gv][0-9a-f]{16}\.jpg$")
MARKER = "vistrane-copies.txt"
LOCK = "vistrane-copies.lock"


def photo(path, colour="red", size="64x48"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", size, f"xc:{colour}", path],
                   check=True, capture_output=True)


def run(engine, box, src, page, *extra, env=None):
    rc, out, err = engine.run(
        ["-s", engine.native_path(src), "-o", engine.native_path(page),
         "-e", "jpg", *extra], box.work, env or ENGLISH_ENV)
    return rc, decode_lines(engine, out), err.decode("utf-8", "replace")


def thumbnails(page):
    """The thumbnail addresses the page names, in order."""
    return re.findall(r"g:'([^']*)'", read_page(page).decode("utf-8"))


def grid_copies(page):
    """Every grid copy the page names, the thumbnails and the denser copies
    of their srcset lists, in order."""
    text = read_page(page).decode("utf-8")
    named = []
    for thumbnail, dense in re.findall(r"g:'([^']*)'(?:,x:'([^']*)')?", text):
        named.append(thumbnail)
        named += [entry.split(" ")[0] for entry in dense.split(", ")
                  if entry and entry.split(" ")[0] != thumbnail]
    return named


def names_in(page):
    """The pictures the page lists."""
    return sorted(re.findall(r"\ba:'([^']*)'", read_page(page).decode("utf-8")))


def everything_in(folder):
    """{name: bytes} of a folder's files."""
    return {n: read(os.path.join(folder, n)) for n in sorted(os.listdir(folder))}


def engine_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
    env.update(ENGLISH_ENV)
    env["WINEDEBUG"] = "-all"
    return env


def test_no_folder_of_copies_is_a_source_of_pictures(engine, box):
    """Whichever page made a folder of copies, no page lists its copies:
    pages side by side run in turn, an album tree with a page per album,
    then one for the root, and a tree that links to its page's copies."""
    base = box.base
    side = os.path.join(base, "side")
    for name in ("a", "b", "c"):
        photo(os.path.join(side, f"{name}.jpg"))
    tree = os.path.join(base, "tree")
    for album in ("x", "y"):
        for name in ("p", "q"):
            photo(os.path.join(tree, album, f"{name}.jpg"), "blue")
    photo(os.path.join(tree, "r.jpg"), "green")
    # Links of other names to the folder of copies: dangling until the
    # first run makes it, then leading into it (and one to a link of it).
    linked = os.path.join(base, "linked")
    photo(os.path.join(linked, "album", "a.jpg"))
    os.symlink(os.path.join("..", "index_files"),
               os.path.join(linked, "album", "thumbs"))
    os.symlink(os.path.join("album", "thumbs"), os.path.join(linked, "again"))
    # [what, [(source, page, with copies)] run in turn three times, the
    #  pages to read and what each must list]
    cases = [
        ("two pages and a plain one in one folder",
         [(side, "index.html", True), (side, "other.html", True),
          (side, "plain.html", False)],
         {os.path.join(side, p): ["a", "b", "c"]
          for p in ("index.html", "other.html", "plain.html")}),
        ("a page per album, then the root",
         [(os.path.join(tree, "x"), "index.html", True),
          (os.path.join(tree, "y"), "index.html", True),
          (tree, "index.html", True)],
         {os.path.join(tree, "index.html"): ["p", "p", "q", "q", "r"],
          os.path.join(tree, "x", "index.html"): ["p", "q"]}),
        ("links of other names to the folder of copies",
         [(linked, "index.html", True)],
         {os.path.join(linked, "index.html"): ["a"]}),
    ]
    for what, runs, expected in cases:
        for round_number in range(3):
            for src, page, copies in runs:
                extra = ["--thumbnails"] if copies else []
                rc, lines, err = run(engine, box, src,
                                     os.path.join(src, page), *extra)
                check(rc == 0, f"{what}: exit code {rc}: {err} {lines}")
            for page, listed in expected.items():
                check(names_in(page) == listed,
                      f"{what}, round {round_number}: {page} lists "
                      f"{names_in(page)}")


def test_a_folder_the_engine_did_not_make_is_refused_untouched(engine, box):
    """The user's own folder of that name, as it is or reached through a
    link, keeps every file: the run ends with exit 3 and says why, in the
    run's language. A folder of an older run (copies and nothing else) is
    the engine's and is taken over."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    own = {"g0123456789abcdef.jpg": b"\xff\xd8 the user's own \xff\xd9",
           "notes.txt": b"mine"}
    reasons = {
        "en": "it holds files this program did not make; move them or "
              "choose another page name",
        "ko": "이 프로그램이 만들지 않은 파일이 들어 있습니다. 파일을 옮기거나 "
              "다른 페이지 이름을 고르십시오",
    }
    # [what, whether the folder is a link to the user's folder, language]
    cases = [("the user's folder", False, "en"),
             ("the user's folder, in Korean", False, "ko")]
    if not engine.wine:
        cases.append(("a link to the user's folder", True, "en"))
    for what, linked, language in cases:
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.islink(folder):
            os.remove(folder)
        users = os.path.join(box.base, "users") if linked else folder
        shutil.rmtree(users, ignore_errors=True)
        os.makedirs(users)
        for name, data in own.items():
            with open(os.path.join(users, name), "wb") as f:
                f.write(data)
        if linked:
            os.symlink(users, folder)
        with open(page, "wb") as f:
            f.write(b"<!DOCTYPE html>old")
        rc, lines, err = run(engine, box, src, page, "--thumbnails",
                             env=ENGLISH_ENV if language == "en"
                             else KOREAN_ENV)
        check(rc == 3, f"{what}: exit code {rc}")
        check(reasons[language] in err, f"{what}: stderr {err!r}")
        check(everything_in(users) == own,
              f"{what}: the folder now holds {sorted(os.listdir(users))}")
        check(read(page) == b"<!DOCTYPE html>old", f"{what}: page replaced")

    # An older run's folder: its copies only, no marker.
    if os.path.islink(folder):
        os.remove(folder)
    shutil.rmtree(folder, ignore_errors=True)
    rc, _, err = run(engine, box, src, page, "--thumbnails")
    check(rc == 0, f"first run: {rc} {err}")
    os.remove(os.path.join(folder, MARKER))
    os.remove(os.path.join(folder, LOCK))
    with open(os.path.join(folder, "g00000000000000aa.jpg"), "wb") as f:
        f.write(b"an older copy")
    rc, _, err = run(engine, box, src, page, "--thumbnails", "-t", "50")
    check(rc == 0, f"takeover: exit code {rc}: {err}")
    named = grid_copies(page)
    left = sorted(n for n in os.listdir(folder) if COPY_NAME.match(n))
    check(left == sorted(os.path.basename(a) for a in named)
          and len(thumbnails(page)) == 1,
          f"takeover: the folder holds {left}, the page names {named}")
    check(os.path.isfile(os.path.join(folder, MARKER)), "no marker written")


def test_a_marker_that_is_no_file_proves_nothing(engine, box):
    """A FIFO or a link to a device under the marker's name is read neither
    for ever nor at all: the folder is not the engine's, nothing in it is
    touched, and the run ends."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    copy = os.path.join(folder, "g0123456789abcdef.jpg")
    # [what, how the marker's name is made]
    cases = [("a FIFO", lambda path: os.mkfifo(path)),
             ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path))]
    for what, make in cases:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(copy, "wb") as f:
            f.write(b"the user's")
        make(os.path.join(folder, MARKER))
        rc, _, err = run(engine, box, src, page, "--thumbnails")
        check(rc == 3, f"{what}: exit code {rc}: {err}")
        check(sorted(os.listdir(folder)) == [os.path.basename(copy), MARKER]
              and read(copy) == b"the user's", f"{what}: folder touched")


def test_a_marker_saved_again_by_an_editor_is_still_the_engines(engine, box):
    """Notepad, or git checking the gallery out on Windows, gives the marker
    CRLF line ends and perhaps a byte order mark: the folder stays the
    engine's, and the copies the marker lists are still known as its own."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    marker = os.path.join(folder, MARKER)
    # [what, how the saved marker's bytes are made from the engine's]
    cases = [("CRLF", lambda text: text.replace(b"\n", b"\r\n")),
             ("a BOM", lambda text: b"\xef\xbb\xbf" + text),
             ("a BOM and CRLF",
              lambda text: b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n"))]
    for what, saved in cases:
        shutil.rmtree(folder, ignore_errors=True)
        rc, _, err = run(engine, box, src, page, "--thumbnails")
        check(rc == 0, f"{what}: first run: {err}")
        first = grid_copies(page)
        with open(marker, "rb") as f:
            text = f.read()
        with open(marker, "wb") as f:
            f.write(saved(text))
        rc, _, err = run(engine, box, src, page, "--thumbnails", "-t", "40")
        check(rc == 0, f"{what}: exit code {rc}: {err}")
        for address in grid_copies(page):
            check(os.path.isfile(os.path.join(src, address)),
                  f"{what}: the page names {address}, which is missing")
        check(not os.path.exists(os.path.join(src, first[0])),
              f"{what}: the copy no page names stayed")


def test_what_the_engine_made_is_all_it_removes(engine, box):
    """In its own folder the engine removes only the copies no page in
    place names: a file the user added stays, and so do the copies of a
    second page sharing the folder."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    rc, _, err = run(engine, box, src, page, "--thumbnails")
    check(rc == 0, f"first run: {err}")
    first = grid_copies(page)
    added = {"notes.txt": b"mine", "G0123456789ABCDEF.jpg": b"upper case"}
    for name, data in added.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    pages = [page]
    if not engine.wine:
        # Another letter case of the page's name: another page on POSIX,
        # with the same folder.
        pages.append(os.path.join(src, "index.HTML"))
        rc, _, err = run(engine, box, src, pages[1], "--thumbnails",
                         "-t", "60")
        check(rc == 0, f"second page: {err}")
    rc, _, err = run(engine, box, src, page, "--thumbnails", "-t", "40")
    check(rc == 0, f"new size: {err}")
    check(grid_copies(page) != first, "the new size kept the old copy")
    for name, data in added.items():
        check(read(os.path.join(folder, name)) == data, f"{name} touched")
    for standing in pages:
        for address in grid_copies(standing):
            check(os.path.isfile(os.path.join(src, address)),
                  f"{standing} names {address}, which is gone")
    check(not os.path.exists(os.path.join(src, first[0])),
          "the copy no page names stayed")


def test_a_page_that_is_no_file_gets_no_copies(engine, box):
    """A device or a pipe has no folder beside it: the page is written with
    the originals and one warning, and no folder of copies appears."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    warning = ("[Warning] No thumbnails: the page goes to a device or a "
               "pipe, not to a file in a folder, so the originals are "
               "shown: ")
    # [the page, where a folder must not appear, the exit codes allowed]
    if engine.wine:
        # A piped run under Wine has no console for CON to reach, so the
        # page itself fails there (exit 3); on Windows it is written.
        cases = [("NUL", os.path.join(box.work, "NUL_files"), (0,)),
                 ("CON", os.path.join(box.work, "CON_files"), (0, 3))]
    else:
        cases = [("/dev/null", "/dev/null_files", (0,)),
                 ("/dev/stdout", "/dev/stdout_files", (0,))]
    def listing(folder):
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else None

    for target, folder, codes in cases:
        # Another build may have left one there; this run adds nothing.
        before = listing(folder)
        rc, out, err = engine.run(
            ["-s", engine.native_path(src), "-o", target, "-e", "jpg",
             "--thumbnails"], box.work)
        check(rc in codes, f"{target}: exit code {rc}: {err!r}")
        # The console and a page sent to /dev/stdout share the pipe.
        said = out.count((warning + target).encode())
        check(said == 1, f"{target}: the warning {said} times in {out[:600]!r}")
        check(listing(folder) == before, f"{target}: copies in {folder}")
        if target == "/dev/stdout":
            check(b"manifest.push({s:'a.jpg'" in out and b"g:'" not in out,
                  f"{target}: the page in the pipe names copies")
    check(not os.path.exists(os.path.join(src, "index_files")), "copies made")


def test_copies_load_from_either_address_of_a_page_behind_a_link(engine, box):
    """A page reached through a link has the address given and its real
    one; its copies load from both: by a relative path where one leads
    there from both folders, else by the folder's file: URL."""
    base = box.base
    # [what, the folder of the link, where it points (relative)]
    cases = [("a link beside the real page's folder", "P",
              "../far/real.html"),
             ("a link deeper than the real page", "P/q/r",
              "../../../far/real.html"),
             ("a link above the real page", "P", "../far/deep/real.html")]
    for what, link_folder, target in cases:
        root = os.path.join(base, what.replace(" ", "-"))
        src = os.path.join(root, "photos")
        photo(os.path.join(src, "a.jpg"))
        link_dir = os.path.join(root, link_folder)
        os.makedirs(link_dir)
        real = os.path.normpath(os.path.join(link_dir, target))
        os.makedirs(os.path.dirname(real), exist_ok=True)
        with open(real, "wb") as f:
            f.write(b"<!DOCTYPE html>old")
        os.symlink(target, os.path.join(link_dir, "link.html"))
        rc, _, err = run(engine, box, src,
                         os.path.join(link_dir, "link.html"), "--thumbnails")
        check(rc == 0, f"{what}: exit code {rc}: {err}")
        (address,) = thumbnails(real)
        for opened_from in (link_dir, os.path.dirname(real)):
            url = urllib.parse.urljoin(
                "file://" + urllib.request.pathname2url(opened_from) + "/",
                address)
            path = urllib.request.url2pathname(urllib.parse.urlparse(url).path)
            # Wine's drive Z: is the system's root.
            path = re.sub(r"^/[Zz]:", "", path)
            check(os.path.isfile(path),
                  f"{what}: {address} from {opened_from} leads to {path}")
        check(os.path.isdir(os.path.join(os.path.dirname(real), "real_files")),
              f"{what}: the copies are not beside the real page")


def test_a_copies_folder_link_to_nowhere_says_so(engine, box):
    """A link of the folder's name that leads nowhere is reported as such,
    not as "Not a directory", in the run's language, whatever way its
    target is out of reach."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    link = os.path.join(src, "index_files")
    for target in (os.path.join(box.base, "gone"),  # a folder removed
                   os.path.join("..", "gone"),  # the same, as written
                   "index_files",  # a link to itself
                   os.path.join("a.jpg", "gone")):  # through a file
        # Made natively; Wine sees the system's own link.
        os.symlink(target, link)
        for env, reason in (
                (ENGLISH_ENV, "the folder for the copies is a link that "
                              "leads nowhere"),
                (KOREAN_ENV, "사본을 둘 폴더가 아무 곳으로도 이어지지 않는 "
                             "링크입니다")):
            rc, _, err = run(engine, box, src, os.path.join(src, "index.html"),
                             "--thumbnails", env=env)
            check(rc == 3, f"{target}: exit code {rc}")
            check(reason in err and "Not a directory" not in err,
                  f"{target}: {err!r}")
            check(not os.path.exists(os.path.join(box.base, "gone")),
                  f"{target}: the link's target was made")
        os.remove(link)


@native_only
def test_a_second_run_that_ends_without_copies_waits_for_no_other(engine,
                                                                  box):
    """While another run holds the folder of copies, a second run that
    finds no pictures, or whose page is one of them, ends at once; one
    that makes its page waits, then names only copies that are there."""
    src = os.path.join(box.base, "photos")
    photo(os.path.join(src, "a.jpg"))
    photo(os.path.join(src, "b.jpg"), "blue")
    rc, _, err = run(engine, box, src, os.path.join(src, "index.html"),
                     "--thumbnails")
    check(rc == 0, f"first run: exit code {rc}: {err}")
    shutil.copytree(os.path.join(src, "index_files"),
                    os.path.join(src, "a_files"))
    empty = os.path.join(box.base, "empty")
    os.makedirs(empty)
    shutil.copytree(os.path.join(src, "index_files"),
                    os.path.join(empty, "index_files"))
    # [what, source, page, exit code]
    cases = [("no pictures found", empty, os.path.join(empty, "index.html"),
              2),
             ("the page is one of the pictures", src,
              os.path.join(src, "a.jpg"), 3)]
    for what, source, page, code in cases:
        with open(os.path.join(os.path.dirname(page), "a_files" if
                               page.endswith("a.jpg") else "index_files",
                               LOCK), "a+b") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            try:
                rc = subprocess.run(
                    [engine.path, "-s", source, "-o", page, "-e", "jpg",
                     "--thumbnails", "-q"], cwd=box.work, env=engine_env(),
                    capture_output=True, timeout=20).returncode
            except subprocess.TimeoutExpired:
                rc = "none: it waited for the lock"
            check(rc == code, f"{what}: exit code {rc}")
    page = os.path.join(src, "index.html")
    with open(os.path.join(src, "index_files", LOCK), "a+b") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        photo(os.path.join(src, "c.jpg"), "green")
        waiting = subprocess.Popen(
            [engine.path, "-s", src, "-o", page, "-e", "jpg", "--thumbnails",
             "-q"], cwd=box.work, env=engine_env())
    check(waiting.wait(timeout=60) == 0, "the waiting run failed")
    for name in grid_copies(page):
        check(os.path.isfile(os.path.join(src, name)), f"{name} is missing")


def thumbnail_runs_at_once(engine, box, src, page, sizes):
    """One run per thumbnail size on the page at once: their exit codes and
    the ends of their error output."""
    ended = runs_at_once(
        engine, [["-s", engine.native_path(src), "-o",
                  engine.native_path(page), "-e", "jpg", "--thumbnails", "-t",
                  size] for size in sizes], box.work, engine_env())
    return [(code, err[-300:]) for code, _, err in ended]


def test_runs_at_once_on_a_page_without_its_copies_folder_all_succeed(
        engine, box):
    """Runs that start together on a page with no copies folder yet: each
    may find the folder another just made, and marked a moment later, and
    none takes it for a folder of someone else's."""
    src = os.path.join(box.base, "photos")
    for k in range(8):
        photo(os.path.join(src, f"p{k}.jpg"), size="48x32")
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    for round_number in range(4 if engine.wine else 60):
        shutil.rmtree(folder, ignore_errors=True)
        ended = thumbnail_runs_at_once(engine, box, src, page,
                                       ("100", "110", "120", "130"))
        check(all(code == 0 for code, _ in ended),
              f"round {round_number}: {ended}")
        named = grid_copies(page)
        check(all(os.path.isfile(os.path.join(src, a)) for a in named),
              f"round {round_number}: a named copy is missing")


def test_runs_at_once_never_leave_the_page_naming_a_missing_copy(engine, box):
    """Two runs at once on one page with two sizes, round after round: the
    page in place names only copies that are there, and once both have
    ended only the page's own copies are left."""
    src = os.path.join(box.base, "photos")
    for k in range(30):
        photo(os.path.join(src, f"p{k:02}.jpg"), size="48x32")
    page = os.path.join(src, "index.html")
    folder = os.path.join(src, "index_files")
    for round_number in range(3 if engine.wine else 12):
        ended = thumbnail_runs_at_once(engine, box, src, page, ("100", "150"))
        check(all(code == 0 for code, _ in ended), f"{ended}")
        named = grid_copies(page)
        missing = [a for a in named if not os.path.isfile(os.path.join(src, a))]
        check(len(thumbnails(page)) == 30 and not missing,
              f"round {round_number}: {len(missing)} of {len(named)} missing")
        # Whichever run placed its page last removed the other's copies:
        # a copy is replaced in one step, so its listing never misses one.
        left = sorted(n for n in os.listdir(folder) if COPY_NAME.match(n))
        check(left == sorted(os.path.basename(a) for a in named),
              f"round {round_number}: {len(left)} copies left for "
              f"{len(named)} named")
