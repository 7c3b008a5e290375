#!/usr/bin/env bash
# The walk: folders read by a pool of readers against one reader at a time
# (VISTRANE_FOLDER_READERS=1, the sequential walk), on a cold cache, on a
# slow share (bench/delayfs, a FUSE passthrough that waits on every
# request) and warm; the page check of a page with two names; a tree
# deeper than PATH_MAX against find. See bench/README.md.
#
#   bench/run_walk_bench.sh [ENGINE] [CASES...]
#
# CASES: share cold warm memory deep twin (default: all). Environment:
#   RUNS   runs per command and round, default 3; ROUNDS, default 4
#   DELAY  the share's delay per request in microseconds, default 1000
#   OUT    folder for the JSON exports, default /tmp/vistrane-walk-bench
# The cold case drops the page cache before every run, which needs root.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
shift || true
cases=${*:-"share cold warm memory deep twin"}
runs=${RUNS:-3}
rounds=${ROUNDS:-4}
delay=${DELAY:-1000}
out=${OUT:-/tmp/vistrane-walk-bench}
mkdir -p "$out"
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }
echo "engine:  $engine"
echo "machine: $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"

# Medians over all rounds of both commands of a pair, and their ratio.
median_ratio() {  # label json...
  local label=$1
  shift
  python3 - "$label" "$@" <<'PY'
import json, statistics, sys
label, files = sys.argv[1], sys.argv[2:]
times = {}
for name in files:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
pool, one = statistics.median(times["pool"]), statistics.median(times["one"])
print(f"{label}: one reader {one * 1000:.1f} ms, pool {pool * 1000:.1f} ms,"
      f" ratio {pool / one:.2f} ({len(times['pool'])} runs each)")
PY
}

# Alternating rounds of one reader and the pool; extra hyperfine options
# (a --prepare) go before the commands.
pair() {  # label source page hyperfine-options...
  local label=$1 source=$2 page=$3
  shift 3
  local jsons=()
  for ((round = 0; round < rounds; round++)); do
    local json="$out/$label-$round.json"
    local one=(-n one "env VISTRANE_FOLDER_READERS=1 $engine -q -s $source -o $page")
    local pool=(-n pool "$engine -q -s $source -o $page")
    if ((round % 2)); then
      hyperfine -N --runs "$runs" "$@" --export-json "$json" "${pool[@]}" "${one[@]}" >/dev/null
    else
      hyperfine -N --runs "$runs" "$@" --export-json "$json" "${one[@]}" "${pool[@]}" >/dev/null
    fi
    jsons+=("$json")
  done
  median_ratio "$label" "${jsons[@]}"
}

tree_of() { python3 "$here/make_tree.py" "$1"; }

for case in $cases; do
  case $case in
    share)
      delayfs="$out/delayfs"
      cc -O2 -Wall -Wextra -Werror -o "$delayfs" "$here/delayfs/delayfs.c" \
        $(pkg-config --cflags --libs fuse3)
      tree=$(tree_of 10k)
      mount="$out/share-10k"
      mkdir -p "$mount"
      "$delayfs" "$tree" "$mount" "$delay" -o ro
      trap 'fusermount3 -u "$mount" 2>/dev/null || true' EXIT
      pair "share-10k-${delay}us" "$mount" "$out/share.html" --warmup 1
      fusermount3 -u "$mount"
      trap - EXIT
      ;;
    cold)
      for size in 100k 1M; do
        tree=$(tree_of "$size")
        if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
          pair "cold-$size" "$tree" "$out/cold.html" \
            --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'"
        else
          echo "cold-$size: skipped, the page cache cannot be dropped (needs root)"
        fi
      done
      ;;
    warm)
      tree=$(tree_of 100k)
      pair "warm-100k" "$tree" "$tree/index.html" --warmup 2
      ;;
    memory)
      tree=$(tree_of 1M)
      for readers in 1 ""; do
        rss=$(env ${readers:+VISTRANE_FOLDER_READERS=$readers} /usr/bin/time -v \
          "$engine" -q -s "$tree" -o "$tree/index.html" 2>&1 >/dev/null |
          awk '/Maximum resident/ {print $6}')
        echo "memory-1M ${readers:+one reader}${readers:-pool}: $((rss / 1024)) MiB peak"
      done
      ;;
    deep)
      # 3,000 nested folders, deeper than PATH_MAX, one image at the bottom.
      deep="$out/deep"
      if [[ ! -f $deep.done ]]; then
        rm -rf "$deep"
        python3 - "$deep" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
for _ in range(3000):
    os.mkdir("folder", dir_fd=fd)
    inner = os.open("folder", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = inner
os.close(os.open("deep.png", os.O_CREAT | os.O_WRONLY, dir_fd=fd))
PY
        touch "$deep.done"
      fi
      hyperfine -N --warmup 1 --runs $((runs * 2)) --export-json "$out/deep.json" \
        -n engine "$engine -q -s $deep -o $out/deep.html" \
        -n find "find $deep -iname '*.png'" >/dev/null
      python3 - "$out/deep.json" <<'PY'
import json, statistics, sys
t = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
print(f"deep-3000: engine {t['engine'] * 1000:.1f} ms, find {t['find'] * 1000:.1f} ms,"
      f" ratio {t['engine'] / t['find']:.2f}")
PY
      ;;
    twin)
      # 20,000 images; the page once with one name, once with a second one.
      twin="$out/twin"
      rm -rf "$twin"
      mkdir -p "$twin/pics"
      python3 -c "
import os
for i in range(20000): open(os.path.join('$twin/pics', f'img{i:05d}.png'), 'wb').close()"
      "$engine" -q -s "$twin/pics" -o "$twin/pics/index.html"
      "$engine" -q -s "$twin/pics" -o "$twin/pics/single.html"
      ln "$twin/pics/index.html" "$twin/pics/copy.html"
      hyperfine -N --warmup 1 --runs $((runs * 2)) --export-json "$out/twin.json" \
        -n one-name "$engine -q -s $twin/pics -o $twin/pics/single.html" \
        -n two-names "$engine -q -s $twin/pics -o $twin/pics/index.html" >/dev/null
      python3 - "$out/twin.json" <<'PY'
import json, statistics, sys
t = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
print(f"twin-20k: one name {t['one-name'] * 1000:.1f} ms, two names {t['two-names'] * 1000:.1f} ms,"
      f" ratio {t['two-names'] / t['one-name']:.2f}")
PY
      ;;
    *)
      echo "unknown case: $case" >&2
      exit 1
      ;;
  esac
done
