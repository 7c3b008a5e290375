#!/usr/bin/env bash
# What the grid's copies cost with a denser copy for phones, against a
# reference engine that makes only the 2x thumbnail: the bytes a desktop
# at one device pixel per CSS pixel loads for page 1 of -p 100 (the page
# and the thumbnails its slots load; the page suite proves that is all it
# loads), and the copies' size on disk. Real photographs: PHOTOS_DIR, e.g.
# a folder made by shared/photos/make-corpus.sh. See bench/README.md.
#
#   bench/run_dense_bench.sh REFERENCE_ENGINE [ENGINE]
#
# Environment:
#   PHOTOS_DIR  folder of JPEG photos (searched below it), required
#   PHOTOS      how many of them, default 100
#   OUT         work folder, default /tmp/vistrane-dense-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
reference=$(realpath "${1:?usage: run_dense_bench.sh REFERENCE_ENGINE [ENGINE]}")
engine=$(realpath "${2:-$repo/build/linux/engine/vistrane}")
count=${PHOTOS:-100}
out=${OUT:-/tmp/vistrane-dense-bench}
: "${PHOTOS_DIR:?set PHOTOS_DIR to a folder of photos}"

rm -rf "$out"
mkdir -p "$out/photos"
find "$PHOTOS_DIR" -iname '*.jpg' | sort > "$out/all.txt"
n=0
while read -r photo && ((n < count)); do
  cp "$photo" "$out/photos/$(printf %04d "$n").jpg"
  n=$((n + 1))
done < "$out/all.txt"
echo "reference: $reference"
echo "engine:    $engine"
echo "photos:    $(ls "$out/photos" | wc -l) from $PHOTOS_DIR"
for name in reference engine; do
  program=$reference; [[ $name == engine ]] && program=$engine
  "$program" -q -s "$out/photos" -o "$out/$name.html" -e jpg -p 100 --thumbnails
done

python3 - "$out" <<'PY'
import os, re, sys
out = sys.argv[1]
def figures(name):
    page = os.path.join(out, name + ".html")
    text = open(page, encoding="utf-8").read()
    # Page 1's slots load g (or s without a copy) at one device pixel.
    loaded = [m.group(2) or m.group(1) for m in re.finditer(
        r"manifest\.push\(\{s:'([^']*)'(?:,g:'([^']*)')?[^\n]*,p:1\}\);", text)]
    shown = sum(os.path.getsize(os.path.join(out, rel)) for rel in loaded)
    folder = os.path.join(out, name + "_files")
    disk = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
    return os.path.getsize(page) + shown, disk, len(loaded)
(ref_bytes, ref_disk, n), (bytes_, disk, _) = figures("reference"), figures("engine")
print(f"page 1 at ratio 1 ({n} thumbnails): {bytes_ / 1e6:.3f} MB against "
      f"{ref_bytes / 1e6:.3f} MB: {bytes_ / ref_bytes:.3f}x (target at most 1.3x)")
print(f"copies on disk: {disk / 1e6:.2f} MB against {ref_disk / 1e6:.2f} MB: "
      f"{disk / ref_disk:.2f}x; {disk / n / 1e3:.1f} KB a photo")
PY
