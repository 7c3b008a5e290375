#!/usr/bin/env bash
# Times the native engine against `find -iname '*.png'` on generated trees
# and measures the engine's peak memory. See bench/README.md.
#
#   bench/run_engine_bench.sh [ENGINE]
#
# ENGINE defaults to build/linux/engine/vistrane. Environment:
#   SIZES   tree sizes to run, default "10k 100k 1M"
#   RUNS    timed runs per command, default 15
#   WARMUP  warm-up runs per command, default 3
#   OUT     folder for the JSON exports and pages, default /tmp/vistrane-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
sizes=${SIZES:-"10k 100k 1M"}
runs=${RUNS:-15}
warmup=${WARMUP:-3}
out=${OUT:-/tmp/vistrane-bench}
mkdir -p "$out"

for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }

echo "engine:  $engine"
echo "machine: $(nproc) cores, $(uname -sr)"
echo

summary=()
for size in $sizes; do
  tree=$(python3 "$here/make_tree.py" "$size")
  page="$out/page-$size.html"
  json="$out/hyperfine-$size.json"

  # A run that cannot write its page ends with exit code 3 after the whole
  # scan; it is still timed, but the figures are then scan-only.
  set +e
  "$engine" -q -s "$tree" -o "$page"
  probe=$?
  set -e
  case $probe in
    0) mode="full run (page written)"; ignore=() ;;
    3) mode="SCAN ONLY (engine exits 3: page not written)"; ignore=(-i) ;;
    *) echo "engine failed on $tree with exit code $probe" >&2; exit 1 ;;
  esac
  echo "== $size: $tree — $mode"

  hyperfine -N --warmup "$warmup" --runs "$runs" "${ignore[@]}" \
    --export-json "$json" \
    -n engine "$engine -q -s $tree -o $page" \
    -n find "find $tree -iname '*.png'"

  # Peak memory: the default run (png only) and a run that takes every
  # file as an image.
  rss() {
    /usr/bin/time -v -o "$out/time.txt" "$@" >/dev/null || true
    awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.txt"
  }
  rss_png=$(rss "$engine" -q -s "$tree" -o "$page")
  rss_all=$(rss "$engine" -q -s "$tree" -e png,jpg,gif,txt -o "$page")
  images_all=$(find "$tree" -type f | wc -l)
  images_png=$(find "$tree" -type f -iname '*.png' | wc -l)

  line=$(python3 - "$json" "$size" "$rss_png" "$rss_all" "$images_png" \
    "$images_all" "$mode" <<'EOF'
import json, sys
path, size, rss_png, rss_all, n_png, n_all, mode = sys.argv[1:]
results = {r["command"]: r for r in json.load(open(path))["results"]}
engine, find = results["engine"]["median"], results["find"]["median"]
print(f"{size}\t{engine * 1000:.1f}\t{find * 1000:.1f}\t{engine / find:.2f}"
      f"\t{engine / int(n_png) * 1e6:.2f}\t{int(rss_png) / 1024:.1f}"
      f"\t{int(rss_all) / 1024:.1f}\t{n_png}\t{n_all}\t{mode}")
EOF
  )
  summary+=("$line")
  echo
done

echo "Summary (medians of $runs runs; RSS from /usr/bin/time -v):"
{
  printf 'size\tengine ms\tfind ms\tratio\tus/image\tRSS png MiB\tRSS all MiB\tpng\tfiles\tmode\n'
  printf '%s\n' "${summary[@]}"
} | column -t -s $'\t'
echo
echo "Targets: ratio <= 1.50 for a full run; RSS (all files as images) <= 32 MiB at 100k."
