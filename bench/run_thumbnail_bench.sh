#!/usr/bin/env bash
# Times --thumbnails on a folder of camera-sized photographs against
# `vipsthumbnail -s 200x200` on the same photos with the same parallelism,
# and a second run (nothing changed) against a run without --thumbnails.
# See bench/README.md.
#
#   bench/run_thumbnail_bench.sh [ENGINE]
#
# Environment:
#   PHOTOS   how many photos, default 240
#   ROUNDS   alternating hyperfine rounds, default 3
#   OUT      work folder, default /tmp/vistrane-thumb-bench
#   FORMAT   jpg (default) or heic: the photos stored as HEIC, which also
#            get a viewer copy (two copies from each decode)
#   REFERENCE another engine, timed in the same rounds (an older build)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
count=${PHOTOS:-240}
rounds=${ROUNDS:-3}
format=${FORMAT:-jpg}
out=${OUT:-/tmp/vistrane-thumb-bench}
[[ $format == jpg ]] || out="$out-$format"
reference=${REFERENCE:+$(realpath "$REFERENCE")}
cores=$(nproc)
case $format in jpg|heic) ;; *) echo "FORMAT is jpg or heic" >&2; exit 1;; esac

for tool in hyperfine convert exiftool vipsthumbnail python3; do
  command -v "$tool" >/dev/null || {
    echo "missing: $tool (scripts/setup.sh test installs it)" >&2; exit 1; }
done
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }
[[ -z $reference || -x $reference ]] || {
  echo "reference engine not found: $reference" >&2; exit 1; }

photos="$out/photos"
if [[ ! -f "$out/photos.done" || $(cat "$out/photos.done") != "$count" ]]; then
  rm -rf "$out"
  mkdir -p "$photos/bases"
  # Twelve different 12 MP pictures (4032x3024, a phone's size): noise
  # over a gradient, so the JPEGs weigh what photos weigh (3-5 MB); every
  # third progressive, every fourth stored sideways with EXIF orientation 6.
  seq 0 11 | xargs -P "$cores" -I{} sh -c '
    k={}
    interlace=none; [ $((k % 3)) -eq 2 ] && interlace=plane
    convert -size 4032x3024 "gradient:rgb($((k * 20)),120,200)-rgb(200,$((k * 15)),60)" \
      -attenuate 0.6 +noise Gaussian -blur 0x0.6 -interlace $interlace \
      -quality 90 "'"$photos"'/bases/base$k.jpg"
    [ $((k % 4)) -eq 3 ] && exiftool -q -overwrite_original -Orientation#=6 \
      "'"$photos"'/bases/base$k.jpg"
    true'
  if [[ $format == heic ]]; then
    seq 0 11 | xargs -P "$cores" -I{} vips copy "$photos/bases/base{}.jpg" \
      "$photos/bases/base{}.heic[Q=60]"
  fi
  for ((i = 0; i < count; i++)); do
    dir="$photos/day$((i / 40))"
    mkdir -p "$dir"
    cp "$photos/bases/base$((i % 12)).$format" \
      "$dir/IMG_$(printf %04d "$i").$format"
  done
  rm -rf "$photos/bases"
  echo "$count" > "$out/photos.done"
fi
list="$out/list.txt"
find "$photos" -name "*.$format" | sort > "$list"
size=$(du -sh "$photos" | cut -f1)

echo "engine:  $engine"
echo "machine: $cores cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "photos:  $count $format of 4032x3024 ($size)"
echo

vips_out="$out/vips"
page="$photos/index.html"
engine_cmd="$engine -q -s $photos -o $page -e $format --thumbnails"
reference_cmd="${reference:+$reference -q -s $photos -o $page -e $format --thumbnails}"
# vipsthumbnail in batches of 8 photos a process, the fair form: one
# process per photo would pay libvips' start-up for each.
vips_cmd="xargs -a $list -P $cores -n 8 vipsthumbnail -s 200x200 -o $vips_out/%s.jpg"
first=()
for ((r = 0; r < rounds; r++)); do
  json="$out/first-$r.json"
  a=(-n engine --prepare "rm -rf $photos/index_files" "$engine_cmd")
  b=(-n vipsthumbnail --prepare "sh -c 'rm -rf $vips_out && mkdir -p $vips_out'" "$vips_cmd")
  if ((r % 2)); then set -- "${b[@]}" "${a[@]}"; else set -- "${a[@]}" "${b[@]}"; fi
  if [[ -n $reference ]]; then
    set -- "$@" -n reference --prepare "rm -rf $photos/index_files" \
      "$reference_cmd"
  fi
  hyperfine -N --runs 2 --export-json "$json" "$@" >/dev/null
  first+=("$json")
done

second=()
for ((r = 0; r < rounds; r++)); do
  json="$out/second-$r.json"
  hyperfine -N --warmup 1 --runs 5 --export-json "$json" \
    -n again "$engine_cmd" \
    -n without "$engine -q -s $photos -o $out/plain.html -e $format" >/dev/null
  second+=("$json")
done

python3 - "$count" "${first[@]}" -- "${second[@]}" <<'PY'
import json, statistics, sys
count = int(sys.argv[1])
args = sys.argv[2:]
cut = args.index("--")
def medians(files):
    times = {}
    for name in files:
        for result in json.load(open(name))["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
    return {k: statistics.median(v) for k, v in times.items()}
first = medians(args[:cut])
second = medians(args[cut + 1:])
e, v = first["engine"], first["vipsthumbnail"]
print(f"first run:  engine {e:.2f} s ({count / e:.1f} photos/s), "
      f"vipsthumbnail {v:.2f} s ({count / v:.1f} photos/s): "
      f"{e / v:.2f}x (target at most 1.3x)")
if "reference" in first:
    f = first["reference"]
    print(f"reference:  {f:.2f} s: the engine takes {e / f:.2f}x its time")
a, w = second["again"], second["without"]
print(f"second run: {a * 1000:.0f} ms, without --thumbnails "
      f"{w * 1000:.0f} ms: {a / w:.2f}x (target at most 1.3x)")
PY
