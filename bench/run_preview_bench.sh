#!/usr/bin/env bash
# The first --thumbnails run over photos that carry an embedded preview
# against the same photos with the preview stripped, and how close the
# copy made from a preview is to the one made from the whole picture.
# See bench/README.md.
#
#   bench/run_preview_bench.sh [ENGINE]
#
# Environment:
#   PHOTOS   how many photos, default 100
#   ROUNDS   alternating hyperfine rounds, default 3
#   OUT      work folder, default /tmp/vistrane-preview-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
count=${PHOTOS:-100}
rounds=${ROUNDS:-3}
out=${OUT:-/tmp/vistrane-preview-bench}
cores=$(nproc)

for tool in hyperfine convert compare exiftool python3; do
  command -v "$tool" >/dev/null || {
    echo "missing: $tool (scripts/setup.sh test installs it)" >&2; exit 1; }
done
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }

with="$out/with-preview"
without="$out/stripped"
if [[ ! -f "$out/photos.done" || $(cat "$out/photos.done") != "$count" ]]; then
  rm -rf "$out"
  mkdir -p "$out/bases" "$with" "$without"
  # Ten different progressive 5120x2880 pictures (a camera's 14.7 MP),
  # noise over a gradient so they weigh what photos weigh, each with the
  # 640x360 preview a camera writes into its EXIF block.
  seq 0 9 | xargs -P "$cores" -I{} sh -c '
    k={}; b="'"$out"'/bases"
    convert -size 5120x2880 "gradient:rgb($((k * 25)),110,190)-rgb(210,$((k * 20)),70)" \
      -attenuate 0.5 +noise Gaussian -blur 0x0.8 -interlace plane \
      -quality 90 "$b/photo$k.jpg"
    convert "$b/photo$k.jpg" -resize 640x360! -quality 85 "$b/preview$k.jpg"
    cp "$b/photo$k.jpg" "$b/stripped$k.jpg"
    exiftool -q -overwrite_original "-ThumbnailImage<=$b/preview$k.jpg" "$b/photo$k.jpg"'
  for ((i = 0; i < count; i++)); do
    name=IMG_$(printf %04d "$i").jpg
    cp "$out/bases/photo$((i % 10)).jpg" "$with/$name"
    cp "$out/bases/stripped$((i % 10)).jpg" "$without/$name"
  done
  echo "$count" > "$out/photos.done"
fi

echo "engine:  $engine"
echo "machine: $cores cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "photos:  $count progressive 5120x2880 JPEGs, with a 640x360 preview and stripped"
echo

command_for() { echo "$engine -q -s $1 -o $1/index.html -e jpg --thumbnails"; }
runs=()
for ((r = 0; r < rounds; r++)); do
  json="$out/first-$r.json"
  a=(-n preview --prepare "rm -rf $with/index_files" "$(command_for "$with")")
  b=(-n stripped --prepare "rm -rf $without/index_files" "$(command_for "$without")")
  if ((r % 2)); then set -- "${b[@]}" "${a[@]}"; else set -- "${a[@]}" "${b[@]}"; fi
  hyperfine -N --runs 2 --export-json "$json" "$@" >/dev/null
  runs+=("$json")
done

# The grid copies of the same picture made from the preview and from the
# whole picture: the names differ, so each folder's are matched by photo.
"$engine" -q -s "$with" -o "$out/from-preview.html" -e jpg --thumbnails
"$engine" -q -s "$with" -o "$out/from-photo.html" -e jpg --thumbnails --no-previews
for page in from-preview from-photo; do
  grep -o "IMG_0000.jpg',g:'[^']*'" "$out/$page.html" |
    sed "s/.*g:'//; s/'$//" > "$out/$page.copy"
done
psnr=$(compare -metric PSNR "$out/$(cat "$out/from-preview.copy")" \
  "$out/$(cat "$out/from-photo.copy")" null: 2>&1 | cut -d' ' -f1 || true)

python3 - "$count" "$psnr" "${runs[@]}" <<'PY'
import json, statistics, sys
count, psnr = int(sys.argv[1]), sys.argv[2]
times = {}
for name in sys.argv[3:]:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
m = {k: statistics.median(v) for k, v in times.items()}
p, s = m["preview"], m["stripped"]
print(f"first run: with previews {p:.2f} s, stripped {s:.2f} s: "
      f"{p / s:.2f}x (target at most 0.4x)")
print(f"grid copy from the preview against the one from the photo: "
      f"PSNR {psnr} dB (target at least 35)")
PY
