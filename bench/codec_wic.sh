#!/usr/bin/env bash
# Milliseconds per photo of the Windows picture codec under Wine: one
# 200 x 200 cropped thumbnail from a 12 MP JPEG (baseline and progressive),
# on one thread and on THREADS threads at once, in one process so Wine's
# start-up is not counted. See bench/README.md.
#
#   bench/codec_wic.sh [DRIVER]
#
# DRIVER defaults to build/windows/tests/codec/codec_encode_scaled.exe.
# Environment:
#   ROUNDS   rounds, each running every case once, default 3
#   REPEAT   thumbnails per thread and case in a round, default 5
#   THREADS  threads of the parallel case, default 6
#   OUT      folder for the photos, default /tmp/vistrane-bench-codec
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
driver=$(realpath "${1:-$repo/build/windows/tests/codec/codec_encode_scaled.exe}")
rounds=${ROUNDS:-3}
repeat=${REPEAT:-5}
threads=${THREADS:-6}
out=${OUT:-/tmp/vistrane-bench-codec}
mkdir -p "$out"
export WINEDEBUG=-all

for tool in wine convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

# A plasma fractal has the detail of a photo; its EXIF orientation 6 makes
# the codec turn every copy, as a phone's portrait photo does.
if [ ! -f "$out/photo.jpg" ]; then
  convert -size 4000x3000 -seed 145 plasma: -quality 92 "$out/photo.jpg"
  convert "$out/photo.jpg" -interlace JPEG -quality 92 "$out/progressive.jpg"
  if command -v exiftool >/dev/null; then
    exiftool -q -overwrite_original -n -Orientation=6 "$out/photo.jpg" \
      "$out/progressive.jpg"
  fi
fi
win() { echo "Z:${1//\//\\}"; }

declare -A samples
cases="baseline:1 progressive:1 baseline:$threads progressive:$threads"
for round in $(seq "$rounds"); do
  for c in $cases; do
    kind=${c%%:*} n=${c##*:}
    file=$out/photo.jpg
    [ "$kind" = progressive ] && file=$out/progressive.jpg
    ms=$(wine "$driver" --threads "$n" --repeat "$repeat" "$(win "$file")" \
           200 200 crop "$(win "$out/thumb.jpg")" | tr -d '\r' | cut -d' ' -f1)
    samples[$c]+="$ms "
    echo "round $round: $kind, $n thread(s): $ms ms per photo" >&2
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "12 MP JPEG -> 200x200 crop, under $(wine --version 2>/dev/null | head -1)"
for c in $cases; do
  kind=${c%%:*} n=${c##*:}
  printf '%-12s %2s thread(s): %7s ms per photo (median of %s rounds)\n' \
    "$kind" "$n" "$(echo "${samples[$c]}" | median)" "$rounds"
done
