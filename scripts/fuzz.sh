#!/usr/bin/env bash
# Builds the fuzz preset if needed and runs one fuzz target with its seed
# corpus for a while; extra arguments go to libFuzzer (e.g. -jobs=4).
# Usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#        scripts/fuzz.sh            (lists the targets)
# New inputs collect in build/fuzz/fuzz/TARGET/corpus; an input that breaks a
# target is left as build/fuzz/fuzz/TARGET/crash-<hash>. Run that file alone
# with: build/fuzz/tests/fuzz/TARGET_fuzzer build/fuzz/fuzz/TARGET/crash-<hash>
set -euo pipefail
cd "$(dirname "$0")/.."

targets=$(cd tests/fuzz && ls -- *_fuzzer.cpp | sed 's/_fuzzer\.cpp$//')
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]"
  echo "targets:" $targets
  exit 2
fi
target="${1%_fuzzer}"
seconds="$2"
shift 2
if ! grep -qx -- "$target" <<<"$targets"; then
  echo "fuzz: no target '$target' (targets: $(echo $targets))"
  exit 2
fi
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number"; exit 2 ;;
esac

mkdir -p build
if ! scripts/build.sh fuzz -j"$(nproc)" >build/fuzz.build.log 2>&1; then
  tail -40 build/fuzz.build.log
  exit 1
fi
root=$(pwd)
work="$root/build/fuzz/fuzz/$target"
mkdir -p "$work/corpus"
# Seeds kept in the tree, or written by the build (binary ones).
seeds="$root/tests/fuzz/corpus/$target"
[ -d "$seeds" ] || seeds="$work/seeds"
# From the work folder, so the logs of -jobs runs stay in the build too.
cd "$work"
exec "$root/build/fuzz/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
  -print_final_stats=1 -artifact_prefix="$work/" "$@" \
  "$work/corpus" "$seeds"
