#!/usr/bin/env python3
"""Builds a deterministic folder tree of empty files for the engine benchmark.

    make_tree.py SIZE [--shape mixed|album] [--root DIR] [--seed N] [--force]

SIZE is 10k, 100k or 1M (or a plain number of files).

The `mixed` shape (default, tree-SIZE) has one folder per ~33 files (about
3,000 folders at 100k), nested up to 12 deep, files spread unevenly over
them, some folders empty. Extensions are a mix of png (70 %), jpg (10 %),
gif (10 %) and txt (10 %) in lower, upper and mixed case, so
`find -iname '*.png'` and the engine's default png run do the same
matching work.

The `album` shape (tree-SIZE-album) is a photo archive: year folders, each
holding event folders of 30 pictures, every file a png (so SIZE files are
SIZE images).

Prints the tree's path; a finished tree is reused unless --force is given
(a marker beside it records the parameters).
"""

import argparse
import os
import random
import shutil
import sys

SIZES = {"10k": 10_000, "100k": 100_000, "1M": 1_000_000}
FILES_PER_FOLDER = 33
MAX_DEPTH = 12
EXTENSIONS = (["png"] * 7) + ["jpg", "gif", "txt"]
CASES = ["lower"] * 6 + ["upper"] * 3 + ["title"]


def parse_size(text):
    if text in SIZES:
        return SIZES[text]
    if text.isdigit() and int(text) > 0:
        return int(text)
    raise argparse.ArgumentTypeError(f"size must be one of {list(SIZES)} "
                                     "or a positive number")


def spelled(extension, case):
    if case == "upper":
        return extension.upper()
    if case == "title":
        return extension.title()
    return extension


def plan(file_count, seed):
    """Folder paths (parents before children) and, per folder, its files."""
    rng = random.Random(seed)
    folder_count = max(1, file_count // FILES_PER_FOLDER)
    folders = [""]
    depth = [0]
    for i in range(1, folder_count):
        # Prefer recent folders as parents: that gives deep chains as well
        # as wide levels.
        while True:
            parent = rng.randrange(max(0, len(folders) - 50), len(folders)) \
                if rng.random() < 0.7 else rng.randrange(len(folders))
            if depth[parent] < MAX_DEPTH:
                break
        name = f"d{i:05d}" if rng.random() < 0.9 else f"Album {i:05d}"
        folders.append(os.path.join(folders[parent], name))
        depth.append(depth[parent] + 1)
    files = [[] for _ in folders]
    # Uneven spread: a fifth of the folders stay without files.
    weights = [0 if rng.random() < 0.2 else rng.random() ** 2 + 0.05
               for _ in folders]
    weights[0] = max(weights[0], 0.5)
    chosen = rng.choices(range(len(folders)), weights=weights, k=file_count)
    for n, folder in enumerate(chosen):
        extension = spelled(rng.choice(EXTENSIONS), rng.choice(CASES))
        files[folder].append(f"img_{n:07d}.{extension}")
    return folders, files


ALBUM_FILES = 30
ALBUMS_PER_YEAR = 40


def plan_albums(file_count, seed):
    """Year folders of event folders with 30 png files each."""
    rng = random.Random(seed)
    folders = [""]
    files = [[]]
    n = 0
    album = 0
    while n < file_count:
        year = 1990 + album // ALBUMS_PER_YEAR
        if album % ALBUMS_PER_YEAR == 0:
            folders.append(str(year))
            files.append([])
        name = f"{year}-{rng.randrange(1, 13):02d} event {album:05d}"
        folders.append(os.path.join(str(year), name))
        count = min(ALBUM_FILES, file_count - n)
        files.append([f"IMG_{n + k:07d}.png" for k in range(count)])
        n += count
        album += 1
    return folders, files


def build(root, file_count, seed, shape):
    folders, files = (plan_albums if shape == "album" else plan)(file_count,
                                                                 seed)
    for folder, names in zip(folders, files):
        path = os.path.join(root, folder)
        os.makedirs(path, exist_ok=True)
        for name in names:
            os.close(os.open(os.path.join(path, name),
                             os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    return len(folders)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size")
    default_root = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "trees")
    parser.add_argument("--root", default=default_root,
                        help="folder that receives tree-SIZE (default: "
                             "bench/trees, which git ignores)")
    parser.add_argument("--shape", choices=["mixed", "album"],
                        default="mixed")
    parser.add_argument("--seed", type=int, default=145)
    parser.add_argument("--force", action="store_true")
    options = parser.parse_args()

    try:
        file_count = parse_size(options.size)
    except argparse.ArgumentTypeError as error:
        parser.error(str(error))
    suffix = "" if options.shape == "mixed" else f"-{options.shape}"
    tree = os.path.join(options.root, f"tree-{options.size}{suffix}")
    marker = tree + ".done"
    stamp = f"files={file_count} seed={options.seed} v1\n"
    if options.shape != "mixed":
        stamp = f"files={file_count} seed={options.seed} {options.shape} v1\n"
    if not options.force and os.path.isdir(tree) and os.path.isfile(marker):
        with open(marker) as f:
            if f.read() == stamp:
                print(tree)
                return 0
    if os.path.exists(marker):
        os.remove(marker)
    shutil.rmtree(tree, ignore_errors=True)
    folder_count = build(tree, file_count, options.seed, options.shape)
    with open(marker, "w") as f:
        f.write(stamp)
    print(f"{file_count} files in {folder_count} folders", file=sys.stderr)
    print(tree)
    return 0


if __name__ == "__main__":
    sys.exit(main())
