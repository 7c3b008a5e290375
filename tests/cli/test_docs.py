"""The manual page and the README agree with the engine on the options."""

import re
import shutil
import subprocess
from pathlib import Path

import pytest

from cli_support import ENGLISH_ENV, check, decode_lines

SOURCE = Path(__file__).resolve().parents[2]
MAN_PAGE = SOURCE / "man" / "vistrane.1"
README = SOURCE / "README.md"


def documented_options():
    """{option: takes a value} for every option entry (.TP) of the page."""
    options = {}
    lines = MAN_PAGE.read_text(encoding="utf-8").splitlines()
    for tag, entry in zip(lines, lines[1:]):
        if tag != ".TP" or not entry.startswith(".BR \\-"):
            continue
        words = re.findall(r"(?<![\w-])((?:\\-){1,2}[a-z](?:[a-z]|\\-)*)", entry)
        for word in words:
            options[word.replace("\\-", "-")] = "\\fI" in entry
    return options


def help_option_lines(engine, box):
    rc, out, _ = engine.run(["-h"], box.work, ENGLISH_ENV)
    check(rc == 0, f"-h: exit code {rc}")
    return [line for line in decode_lines(engine, out)
            if line.startswith("  -")]


def test_readme_usage_block_is_the_help(engine, box):
    text = README.read_text(encoding="utf-8")
    block = text.split("## Engine usage", 1)[1].split("```", 2)[1]
    lines = [line for line in block.splitlines() if line.startswith("  -")]
    check(lines == help_option_lines(engine, box),
          f"the usage block of {README.name} differs from the help")


def test_every_option_of_the_help_is_documented(engine, box):
    listed = set()
    for line in help_option_lines(engine, box):
        listed.update(re.findall(r"(?<![\w-])--?[a-z][a-z-]*",
                                 line.split("<")[0]))
    check(listed, "the help lists no options")
    missing = listed - documented_options().keys()
    check(not missing, f"options missing from {MAN_PAGE.name}: {sorted(missing)}")


def test_every_documented_option_is_accepted(engine, box):
    values = {"--bg-color": "#abc", "-b": "#abc", "--report-theme": "light"}
    for option, takes_value in documented_options().items():
        args = [option] + ([values.get(option, "x")] if takes_value else [])
        # Help wins over everything, so the run only proves the words parse.
        rc, _, _ = engine.run(args + ["-h"], box.work, ENGLISH_ENV)
        check(rc == 0, f"{args}: exit code {rc}, the engine refuses it")


@pytest.mark.skipif(not shutil.which("groff"), reason="groff not installed")
def test_page_renders_without_warnings():
    result = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8",
                             str(MAN_PAGE)], capture_output=True, text=True)
    check(result.returncode == 0 and not result.stderr,
          f"groff: {result.returncode} {result.stderr}")
