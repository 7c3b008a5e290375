#!/usr/bin/env bash
# Builds the native engine if needed and runs it with the given arguments.
# Without arguments it makes a gallery of the sample folder and says where.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" run
mkdir -p "$root/build"
if ! "$root/scripts/build.sh" linux --target vistrane >"$root/build/run.build.log" 2>&1; then
  tail -40 "$root/build/run.build.log"
  echo "run: the build failed (full log: build/run.build.log)" >&2
  exit 1
fi
engine="$root/build/linux/engine/vistrane"
if [ $# -gt 0 ]; then
  exec "$engine" "$@"
fi
"$engine" -s "$root/sample" -o "$root/sample/index.html" -e png,jpg
echo
echo "Gallery page: $root/sample/index.html"
