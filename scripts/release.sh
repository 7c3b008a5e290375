#!/usr/bin/env bash
# Builds the Windows release and packs dist/vistrane-<version>-win64.zip:
# both programs, the README, the Windows users' guide (with its two
# pictures) and the licence texts of the two libraries every page carries,
# taken from the installed packages.
# Usage: scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."

version="$(sed -n 's/^project(vistrane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
name="vistrane-$version-win64"

if [ ! -f node_modules/jquery/LICENSE.txt ] || [ ! -d node_modules/magnific-popup ]; then
  npm ci --no-audit --no-fund
fi
jquery_licence="node_modules/jquery/LICENSE.txt"
popup_licence=""
for candidate in LICENSE LICENSE.txt LICENSE.md license license.txt; do
  if [ -f "node_modules/magnific-popup/$candidate" ]; then
    popup_licence="node_modules/magnific-popup/$candidate"
    break
  fi
done
for licence in "$jquery_licence" "$popup_licence"; do
  if [ -z "$licence" ] || [ ! -f "$licence" ]; then
    echo "release: a library licence text is missing (${licence:-magnific-popup})" >&2
    exit 1
  fi
done

build="build/release-windows"
cmake --preset release-windows -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vistrane vistrane-gui

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name"
cp "$build/engine/vistrane.exe" "$build/frontend/win32/vistrane-gui.exe" \
  "$stage/$name/"
strip_tool="$(command -v x86_64-w64-mingw32-strip || true)"
if [ -n "$strip_tool" ]; then
  "$strip_tool" --strip-unneeded "$stage/$name/vistrane.exe" \
    "$stage/$name/vistrane-gui.exe"
fi
cp README.md "$stage/$name/README.md"
# The README and the guide show two pictures; they keep the places the
# links expect (docs/ beside the README, the guide beside its pictures).
mkdir -p "$stage/$name/docs"
cp docs/windows-users.md docs/form-en.png docs/gallery.png "$stage/$name/docs/"
cp "$jquery_licence" "$stage/$name/LICENSE-jquery.txt"
cp "$popup_licence" "$stage/$name/LICENSE-magnific-popup.txt"

mkdir -p dist
archive="dist/$name.zip"
rm -f "$archive"
# Fixed time stamps and order: the same sources give the same zip.
python3 - "$stage" "$name" "$archive" <<'EOF'
import os, sys, zipfile
stage, name, archive = sys.argv[1:]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    top = os.path.join(stage, name)
    entries = []
    for folder, _, files in os.walk(top):
        for file in files:
            entries.append(os.path.relpath(os.path.join(folder, file), top))
    for entry in sorted(entries):
        arcname = f"{name}/" + entry.replace(os.sep, "/")
        info = zipfile.ZipInfo(arcname, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(top, entry), "rb") as data:
            z.writestr(info, data.read())
EOF
echo "release: $archive"
python3 -m zipfile -l "$archive"
