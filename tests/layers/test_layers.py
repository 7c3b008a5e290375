"""The layer rule at build time: a tiny tree of two layers, "low" and
"high" (which links low), built with cmake/Layers.cmake as the project
builds its own libraries. Each case puts one include into one file."""

import pathlib
import subprocess

import pytest

RULE = "layer rule broken"

FIXTURE = """cmake_minimum_required(VERSION 3.25)
project(layers_fixture CXX)
include("{layers}")
add_library(low STATIC low/low.cpp)
vistrane_layer(low low)
add_library(high STATIC high/high.cpp)
vistrane_layer(high high)
target_link_libraries(high PUBLIC low)
"""


def make_tree(root, layers, extra):
    files = {
        "CMakeLists.txt": FIXTURE.format(layers=layers),
        "low/low.h": "#pragma once\nint Low();\n",
        "low/sibling.h": "#pragma once\nconstexpr int kSibling = 1;\n",
        "low/low.cpp": '#include "low/low.h"\nint Low() { return 1; }\n',
        "high/high.h": "#pragma once\nint High();\n",
        "high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n'
                         "int High() { return Low() + 1; }\n",
    }
    for path, line in extra.items():
        files[path] = line + "\n" + files[path]
    for path, text in files.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)


def configure(root, cxx):
    build = root / "build"
    subprocess.run(["cmake", "-S", str(root), "-B", str(build), "-G", "Ninja",
                    f"-DCMAKE_CXX_COMPILER={cxx}"],
                   check=True, capture_output=True, text=True)
    return build


def build(build_dir):
    done = subprocess.run(["cmake", "--build", str(build_dir)],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


CASES = [
    # what, file, include line, builds, words expected in the failure
    ("a parent folder in quotes", "low/low.cpp",
     '#include "../high/high.h"', False, [RULE, "low/low.cpp",
                                          "outside the library's view"]),
    ("a parent folder in angle brackets", "low/low.h",
     "#include <../high/high.h>", False, [RULE, "low/low.h"]),
    ("a parent folder in the middle", "high/high.cpp",
     '#include "../high/../low/low.h"', False, [RULE, "high/high.cpp"]),
    ("a name found beside the file", "low/low.cpp",
     '#include "sibling.h"', False, [RULE, "found beside the file"]),
    ("a parent folder after a dot", "low/low.cpp",
     '#include "./../high/high.h"', False, [RULE, "low/low.cpp"]),
    ("a parent folder with backslashes", "low/low.cpp",
     '#include "..\\high\\high.h"', False, [RULE, "low/low.cpp"]),
    ("a parent folder named by a macro", "low/low.cpp",
     '#define CLIMB "../high/high.h"\n#include CLIMB', False,
     [RULE, "low/low.cpp"]),
    ("a parent folder behind a comment", "low/low.cpp",
     '#include /* */ "../high/high.h"', False, [RULE, "low/low.cpp"]),
    ("a parent folder after a digraph", "low/low.cpp",
     '%:include "../high/high.h"', False, [RULE, "low/low.cpp"]),
    ("a parent folder across a spliced line", "low/low.cpp",
     '#include \\\n"../high/high.h"', False, [RULE, "low/low.cpp"]),
    ("a parent folder after a comment before the word", "low/low.cpp",
     '# /* */ include "../high/high.h"', False, [RULE, "low/low.cpp"]),
    ("the next include of a name", "low/low.h",
     '#include_next "../high/high.h"', False, [RULE, "low/low.h"]),
    ("spliced lines and brackets elsewhere", "low/low.cpp",
     '#define LIST(x) \\\n  int x[2] = {1, 2};\nLIST(low_list)', True, []),
    ("a higher layer spelled from the top", "low/low.cpp",
     '#include "high/high.h"', False, ["high/high.h"]),
    ("its own layer from the top", "low/low.cpp",
     '#include "low/sibling.h"', True, []),
    ("a lower layer from the top", "high/high.h",
     '#include "low/sibling.h"', True, []),
]


@pytest.mark.parametrize("what,path,line,builds,words", CASES,
                         ids=[c[0] for c in CASES])
def test_includes_against_the_layers(tmp_path, layers, cxx, what, path,
                                     line, builds, words):
    make_tree(tmp_path, layers, {path: line})
    code, output = build(configure(tmp_path, cxx))
    assert (code == 0) == builds, output
    for word in words:
        assert word in output, output


def test_an_include_added_later_is_checked_again(tmp_path, layers, cxx):
    make_tree(tmp_path, layers, {})
    build_dir = configure(tmp_path, cxx)
    code, output = build(build_dir)
    assert code == 0, output
    header = pathlib.Path(tmp_path / "low/low.h")
    header.write_text('#include "../high/high.h"\n' + header.read_text())
    code, output = build(build_dir)
    assert code != 0 and RULE in output and "low/low.h" in output, output


@pytest.mark.parametrize("kind", ["inl", "inc", "ipp", "tcc", "hh", "hxx"])
def test_a_part_of_a_file_is_checked_too(tmp_path, layers, cxx, kind):
    # A file included for a part of another's text (templates, tables) is
    # named by any ending, and its includes climb as easily.
    make_tree(tmp_path, layers, {"low/low.cpp": f'#include "low/part.{kind}"'})
    (tmp_path / f"low/part.{kind}").write_text('#include "../high/high.h"\n')
    code, output = build(configure(tmp_path, cxx))
    assert code != 0 and RULE in output and f"low/part.{kind}" in output, \
        output
