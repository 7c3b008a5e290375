#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every suite:
# native (unit, engine end to end, page in Chromium), sanitizers (unit,
# engine end to end), Windows cross build (unit, engine end to end and the
# GUI under Wine), and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/setup.sh test

jobs=$(nproc)
failed=()

echo "=== format"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "clang-format: the files above are not formatted (clang-format -i FILE)"
  failed+=(format)
fi

echo "=== paths"
# Paths that differ only in letter case are one file on Windows and macOS
# disks: a checkout there silently keeps one of them.
clashes=$(git ls-files | awk -F/ '{p=""; for (i = 1; i <= NF; i++) { p = (i > 1 ? p "/" : "") $i; print p }}' |
  LC_ALL=C sort -u | LC_ALL=C sort -f | LC_ALL=C uniq -Di)
if [ -n "$clashes" ]; then
  echo "paths that differ only in letter case:"
  echo "$clashes"
  failed+=(paths)
fi

for preset in linux linux-asan windows; do
  echo "=== $preset: build"
  mkdir -p build
  if ! scripts/build.sh "$preset" -j"$jobs" >"build/$preset.build.log" 2>&1; then
    tail -60 "build/$preset.build.log"
    failed+=("$preset")
    continue
  fi
  if [ "$preset" = windows ] && [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
    # The Windows suites start several Wine processes at once; the first
    # start builds the prefix, so build it once before they race for it.
    echo "=== preparing the Wine prefix"
    # No Mono or Gecko ship with Debian's Wine: their installers are not asked for.
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
  fi
  echo "=== $preset: test"
  if ! ctest --preset "$preset" -j4; then
    failed+=("$preset")
  fi
done

# The release builds and the packages made of them.
for preset in release-linux release-windows; do
  echo "=== $preset: build"
  if ! scripts/build.sh "$preset" -j"$jobs" >"build/$preset.build.log" 2>&1; then
    tail -60 "build/$preset.build.log"
    failed+=("$preset")
  fi
done
echo "=== packages"
if ! pytest-3 -q tests/package --linux-build=build/release-linux \
    --windows-build=build/release-windows; then
  failed+=(packages)
fi

# Each fuzz target runs for a fixed short time (VISTRANE_FUZZ_SECONDS), side
# by side; an input that breaks one is kept under build/fuzz/fuzz/.
echo "=== fuzz: build"
if ! scripts/build.sh fuzz -j"$jobs" >build/fuzz.build.log 2>&1; then
  tail -60 build/fuzz.build.log
  failed+=(fuzz)
else
  echo "=== fuzz: test"
  ctest --preset fuzz -j"$jobs" || failed+=(fuzz)
fi

echo "=== done in $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED presets: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
