#!/usr/bin/env python3
"""Packs an installed Windows tree into the users' zip.

The zip is for people who unpack it and double-click, so the programs, the
README and the licences sit side by side under one top folder instead of
in bin/ and share/doc/vistrane/. Entries are sorted and carry one fixed
time and mode, so the same installed files always give the same bytes.

Usage: write_windows_zip.py STAGE ARCHIVE TOP EPOCH
"""

import datetime
import os
import sys
import zipfile

# Where each part of the installed tree goes in the zip.
LAYOUT = {"bin": "", "share/doc/vistrane": ""}


def zip_name(relative):
    for prefix, target in LAYOUT.items():
        if relative.startswith(prefix + "/"):
            return target + relative[len(prefix) + 1:]
    raise SystemExit(f"write_windows_zip: {relative} is outside the zip's layout")


def main():
    stage, archive, top, epoch = sys.argv[1:]
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    entries = {}
    for folder, _, files in os.walk(stage):
        for file in files:
            path = os.path.join(folder, file)
            relative = os.path.relpath(path, stage).replace(os.sep, "/")
            name = f"{top}/{zip_name(relative)}"
            if name in entries:
                raise SystemExit(f"write_windows_zip: two files for {name}")
            entries[name] = path
    os.makedirs(os.path.dirname(os.path.abspath(archive)), exist_ok=True)
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED,
                         compresslevel=9) as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=stamp.timetuple()[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(entries[name], "rb") as data:
                z.writestr(info, data.read())
    os.replace(partial, archive)
    print(f"zip: {archive}")


if __name__ == "__main__":
    main()
