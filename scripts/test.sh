#!/usr/bin/env bash
# Installs what is missing, builds the presets and runs their suites:
# native (unit, engine end to end, page in Chromium), sanitizers (unit,
# engine end to end; ThreadSanitizer: unit and the engine cases where
# threads meet), Windows cross build (unit, engine end to end and the
# GUI under Wine), the release builds and their packages, and a short run of
# every fuzz target. Ends with the time each step took.
#
# Usage: scripts/test.sh [preset...]   (no preset: all of them, as CI runs)
#        JOBS=n scripts/test.sh ...    (compile jobs and suites at once;
#                                       default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

all_presets=(linux linux-asan linux-tsan windows release-linux release-windows fuzz)
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=("${all_presets[@]}")
for preset in "${presets[@]}"; do
  if [[ ! " ${all_presets[*]} " =~ " $preset " ]]; then
    echo "test.sh: unknown preset '$preset' (presets: ${all_presets[*]})" >&2
    exit 2
  fi
done
wanted() { [[ " ${presets[*]} " =~ " $1 " ]]; }

jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi
# The suites mostly wait on Wine, X and the browser: at least four of them
# side by side even on a small machine.
test_jobs=$(( jobs > 4 ? jobs : 4 ))

failed=()
timings=()
step_name=""
step_began=0
now() { date +%s.%N; }
step() {
  step_name="$1"
  step_began=$(now)
  echo "=== $step_name"
}
# step_done ok|FAILED: records how long the step took.
step_done() {
  local seconds
  seconds=$(awk -v a="$step_began" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  timings+=("$(printf '%-24s %8s s  %s' "$step_name" "$seconds" "$1")")
  [ "$1" = ok ] || failed+=("$step_name")
}
run_step() {  # run_step NAME COMMAND...: the command's result is the step's
  step "$1"
  shift
  if "$@"; then step_done ok; else step_done FAILED; fi
}
build_step() {  # build_step PRESET: the log in build/PRESET.build.log
  step "$1: build"
  mkdir -p build
  if scripts/build.sh "$1" -j"$jobs" >"build/$1.build.log" 2>&1; then
    step_done ok
  else
    tail -60 "build/$1.build.log"
    step_done FAILED
    return 1
  fi
}
started=$(now)

run_step setup scripts/setup.sh test

check_format() {
  if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
    echo "clang-format: the files above are not formatted (clang-format -i FILE)"
    return 1
  fi
}
run_step format check_format

check_paths() {
  # Paths that differ only in letter case are one file on Windows and macOS
  # disks: a checkout there silently keeps one of them.
  local clashes
  clashes=$(git ls-files | awk -F/ '{p=""; for (i = 1; i <= NF; i++) { p = (i > 1 ? p "/" : "") $i; print p }}' |
    LC_ALL=C sort -u | LC_ALL=C sort -f | LC_ALL=C uniq -Di)
  if [ -n "$clashes" ]; then
    echo "paths that differ only in letter case:"
    echo "$clashes"
    return 1
  fi
}
run_step paths check_paths

for preset in linux linux-asan linux-tsan windows; do
  wanted "$preset" || continue
  build_step "$preset" || continue
  run_step "$preset: test" ctest --preset "$preset" -j"$test_jobs"
done

# The release builds and the packages made of them; the package suite skips
# what a build not asked for would have made.
package_args=()
for preset in release-linux release-windows; do
  wanted "$preset" || continue
  if build_step "$preset"; then
    package_args+=("--${preset#release-}-build=build/$preset")
  fi
done
if [ ${#package_args[@]} -gt 0 ]; then
  run_step packages pytest-3 -q tests/package "${package_args[@]}"
fi

# Each fuzz target runs for a fixed short time (VISTRANE_FUZZ_SECONDS), side
# by side; an input that breaks one is kept under build/fuzz/fuzz/.
if wanted fuzz && build_step fuzz; then
  run_step "fuzz: test" ctest --preset fuzz -j"$jobs"
fi

total=$(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }')
echo "=== times (JOBS=$jobs, $(nproc) cores)"
printf '%s\n' "${timings[@]}"
echo "=== done in $total s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all passed: ${presets[*]}"
