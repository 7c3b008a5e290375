#!/usr/bin/env bash
# Builds both release packages and copies them into dist/:
#   vistrane-<version>-win64.zip   both Windows programs, README, the
#                                  Windows guide with its pictures, licences
#   vistrane_<version>_amd64.deb   the Linux engine, its man page and docs
# The same sources give the same bytes (see cmake/Packaging.cmake).
# Usage: scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release

jobs=$(nproc)
for preset in release-windows release-linux; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
done
cmake --build --preset release-windows --target windows_zip
cpack --preset release-linux

mkdir -p dist
cp build/release-windows/packages/vistrane-*-win64.zip \
  build/release-linux/packages/vistrane_*.deb dist/
ls -l dist/
