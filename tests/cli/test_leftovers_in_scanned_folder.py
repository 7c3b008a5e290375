"""A page written into a folder the run has just scanned: the scan's own
listing of that folder decides whether leftovers of killed runs are
looked for, so they must still go with the next run there."""

import os

import pytest

from cli_support import *  # noqa: F401,F403
from cli_support import native_only


def current_leftover(target_name, process_id):
    """The name a killed run of this build leaves beside target_name."""
    digest = 0xcbf29ce484222325
    for byte in target_name.encode():
        digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return ".vistrane-%016x-%d-0.tmp" % (digest, process_id)


@native_only
@pytest.mark.parametrize("folder", ["", "sub"])
@pytest.mark.parametrize("leftover", [
    current_leftover("index.html", 2147483646),
    "index.html.vistrane-2147483647-0.tmp",  # the form of older builds
])
def test_leftover_beside_the_page_goes(engine, box, folder, leftover):
    page_folder = os.path.join(box.tree, folder)
    os.makedirs(page_folder, exist_ok=True)
    open(os.path.join(page_folder, "in_page_folder.png"), "wb").close()
    with open(os.path.join(page_folder, leftover), "wb") as f:
        f.write(b"partial page")
    page = os.path.join(page_folder, "index.html")
    for run in ("first", "again"):
        rc, _, _ = engine.run(["-q", "-s", box.tree, "-o", page], box.work)
        check(rc == 0, f"{run} run: exit code {rc}")
        left = sorted(n for n in os.listdir(page_folder)
                      if "vistrane" in n)
        check(left == [], f"{run} run left {left}")
    read_page(page)
