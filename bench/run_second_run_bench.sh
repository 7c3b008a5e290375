#!/usr/bin/env bash
# Times a second --thumbnails run over an unchanged folder of real photos
# (every copy already made) against a run without --thumbnails on the same
# folder, paired in each hyperfine call. See bench/README.md.
#
#   bench/run_second_run_bench.sh PHOTOS [ENGINE...]
#
# PHOTOS is a folder of photos, for example the 2,040 of
# ../shared/photos/make-corpus.sh; it is only read: the bench works on a
# tree of hard links to it. With several engines, each is timed the same
# way in turn, so a build before a change and one after share the machine.
#
# Environment:
#   ROUNDS   hyperfine calls per engine, the order of the pair swapped every
#            other call; default 4
#   PAGE     where the page and its copies go: "inside" the photos' folder
#            (where the front end writes it; the scan then meets the folder
#            of copies) or "beside" it, so that both runs walk the very same
#            tree, also for an engine that took copies for pictures;
#            default inside
#   OUT      work folder, default /tmp/vistrane-second-run-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
source_photos=$(realpath "${1:?usage: run_second_run_bench.sh PHOTOS [ENGINE...]}")
shift
engines=("$@")
((${#engines[@]})) || engines=("$repo/build/linux/engine/vistrane")
rounds=${ROUNDS:-4}
out=${OUT:-/tmp/vistrane-second-run-bench}
place=${PAGE:-inside}

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || {
    echo "missing: $tool (scripts/setup.sh test installs it)" >&2; exit 1; }
done

photos="$out/photos"
if [[ ! -f "$out/photos.from" || $(cat "$out/photos.from") != "$source_photos" ]]; then
  rm -rf "$out"
  mkdir -p "$out"
  # Hard links: the same files, a folder of copies of its own.
  cp -al "$source_photos" "$photos"
  find "$photos" -name '*_files' -prune -exec rm -rf {} +
  find "$photos" -name '*.html' -delete
  echo "$source_photos" > "$out/photos.from"
fi
count=$(find "$photos" -name "*_files" -prune -o \( -iname "*.jpg" -o -iname "*.png" \) -print | wc -l)

echo "machine: $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "photos:  $count under $source_photos, the page $place"

results=()
for engine in "${engines[@]}"; do
  engine=$(realpath "$engine")
  [[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }
  tag=$(echo "$engine" | md5sum | cut -c1-8)
  # One engine's copies at a time in the tree.
  find "$photos" "$out" -maxdepth 1 -name '*_files' -exec rm -rf {} +
  if [[ $place == inside ]]; then page="$photos/index.html"; else page="$out/index.html"; fi
  again="$engine -q -s $photos -o $page -e jpg,png --thumbnails"
  without="$engine -q -s $photos -o $out/plain.html -e jpg,png"
  # The first run makes every copy; what is timed is the one after it.
  $again
  for ((r = 0; r < rounds; r++)); do
    json="$out/second-$tag-$r.json"
    a=(-n again "$again")
    b=(-n without "$without")
    if ((r % 2)); then set -- "${b[@]}" "${a[@]}"; else set -- "${a[@]}" "${b[@]}"; fi
    hyperfine -N --warmup 2 --runs 15 --export-json "$json" "$@" >/dev/null
    results+=("$engine=$json")
  done
done

python3 - "${results[@]}" <<'PY'
import json, statistics, sys
runs = {}
for arg in sys.argv[1:]:
    engine, name = arg.rsplit("=", 1)
    for result in json.load(open(name))["results"]:
        runs.setdefault(engine, {}).setdefault(result["command"], []).extend(
            result["times"])
for engine, times in runs.items():
    a = statistics.median(times["again"])
    w = statistics.median(times["without"])
    print(f"{engine}\n  second run {a * 1000:.1f} ms, without --thumbnails "
          f"{w * 1000:.1f} ms: {a / w:.2f}x (target at most 1.3x)")
PY
