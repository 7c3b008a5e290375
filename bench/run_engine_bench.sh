#!/usr/bin/env bash
# Times the native engine against `find TREE -iname '*.png'` on generated
# trees of two shapes and measures the engine's peak memory. See
# bench/README.md.
#
#   bench/run_engine_bench.sh [ENGINE]
#
# ENGINE defaults to build/linux/engine/vistrane. Environment:
#   SIZES    tree sizes to run, default "10k 100k 1M"
#   SHAPES   tree shapes (make_tree.py --shape), default "mixed album"
#   ROUNDS   alternating rounds per size and shape, default 8 (3 for 1M)
#   RUNS     runs of each command per round, default 3
#   OUT      folder for the JSON exports, default /tmp/vistrane-bench
#
# Alternating: each round is one hyperfine call that runs the engine RUNS
# times, then find RUNS times; the next round puts find first. The medians
# are taken over the runs of all rounds, so a change in machine load
# during the measurement falls on both commands alike.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
sizes=${SIZES:-"10k 100k 1M"}
shapes=${SHAPES:-"mixed album"}
runs=${RUNS:-3}
out=${OUT:-/tmp/vistrane-bench}
mkdir -p "$out"

for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install hyperfine time)" >&2; exit 1; }
done
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }

echo "engine:  $engine"
echo "machine: $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

summary=()
for shape in $shapes; do
  for size in $sizes; do
    rounds=${ROUNDS:-$([[ $size == 1M ]] && echo 3 || echo 8)}
    tree=$(python3 "$here/make_tree.py" "$size" --shape "$shape")
    # The page goes into the scanned folder, where the front end writes it.
    page="$tree/index.html"
    engine_cmd="$engine -q -s $tree -o $page"
    find_cmd="find $tree -iname '*.png'"

    set +e
    $engine_cmd
    probe=$?
    set -e
    [[ $probe == 0 ]] || { echo "engine failed on $tree with exit code $probe" >&2; exit 1; }
    echo "== $shape $size: $tree ($rounds rounds of $runs runs each, alternating)"

    # "replace": every run replaces the page of the run before, as a user
    # who generates again does. "new": hyperfine removes the page before
    # each run (outside the timing), so the engine writes a new file.
    jsons_replace=()
    jsons_new=()
    for ((r = 0; r < rounds; r++)); do
      for pass in replace new; do
        json="$out/hyperfine-$shape-$size-$pass-$r.json"
        prepare=(--prepare true)
        [[ $pass == new ]] && prepare=(--prepare "rm -f $page")
        if ((r % 2 == 0)); then
          order=(-n engine "$engine_cmd" -n find "$find_cmd")
        else
          order=(-n find "$find_cmd" -n engine "$engine_cmd")
        fi
        hyperfine -N --warmup 1 --runs "$runs" --style none "${prepare[@]}" \
          --export-json "$json" "${order[@]}" >/dev/null
        if [[ $pass == new ]]; then jsons_new+=("$json"); else jsons_replace+=("$json"); fi
      done
    done

    # Peak memory of a run that takes every file of the tree as an image.
    /usr/bin/time -v -o "$out/time.txt" "$engine" -q -s "$tree" \
      -e png,jpg,gif,txt -o "$page" >/dev/null
    rss_all=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.txt")
    /usr/bin/time -v -o "$out/time.txt" $engine_cmd >/dev/null
    rss_png=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.txt")
    $engine_cmd
    images=$(grep -c '^manifest.push' "$page" || true)
    files=$(find "$tree" -type f ! -name index.html | wc -l)

    line=$(python3 - "$shape" "$size" "$rss_png" "$rss_all" "$images" "$files" \
      "${jsons_replace[*]}" "${jsons_new[*]}" <<'EOF'
import json, statistics, sys
shape, size, rss_png, rss_all, images, files, replace, new = sys.argv[1:]
def medians(paths):
    times = {"engine": [], "find": []}
    for path in paths.split():
        for result in json.load(open(path))["results"]:
            times[result["command"]] += result["times"]
    return (statistics.median(times["engine"]),
            statistics.median(times["find"]), len(times["engine"]))
engine, find, runs = medians(replace)
engine_new, find_new, _ = medians(new)
print(f"{shape}\t{size}\t{engine * 1000:.1f}\t{find * 1000:.1f}"
      f"\t{engine / find:.3f}\t{engine_new * 1000:.1f}\t{find_new * 1000:.1f}"
      f"\t{engine_new / find_new:.3f}\t{engine / int(images) * 1e6:.2f}"
      f"\t{int(rss_png) / 1024:.1f}\t{int(rss_all) / 1024:.1f}"
      f"\t{images}\t{files}\t{runs}")
EOF
    )
    summary+=("$line")
    echo "$line"
    echo
  done
done

echo "Summary (medians over all alternating runs; RSS from /usr/bin/time -v):"
{
  printf 'shape\tsize\treplace ms\tfind ms\tratio\tnew ms\tfind ms\tratio\tus/image\tRSS png MiB\tRSS all MiB\timages\tfiles\truns\n'
  printf '%s\n' "${summary[@]}"
} | column -t -s $'\t'
echo
echo "Targets: ratio <= 1.1 at 100k and <= 1.2 at 10k (full run, page written);"
echo "RSS <= 24 MiB at 100k; us/image about constant from 10k to 1M."
