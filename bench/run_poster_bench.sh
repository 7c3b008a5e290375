#!/usr/bin/env bash
# Times --thumbnails on a folder of phone-like videos (posters and lengths)
# against `ffmpeg -ss 1 -i VIDEO -frames:v 1 POSTER.jpg` on the same files
# with one process per core. See bench/README.md.
#
#   bench/run_poster_bench.sh [ENGINE]
#
# Environment:
#   VIDEOS   how many videos, default 200
#   ROUNDS   alternating hyperfine rounds, default 3
#   OUT      work folder, default /tmp/vistrane-poster-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
engine=$(realpath "${1:-$repo/build/linux/engine/vistrane}")
count=${VIDEOS:-200}
rounds=${ROUNDS:-3}
out=${OUT:-/tmp/vistrane-poster-bench}
cores=$(nproc)

for tool in hyperfine ffmpeg python3; do
  command -v "$tool" >/dev/null || {
    echo "missing: $tool (scripts/setup.sh test installs it)" >&2; exit 1; }
done
[[ -x $engine ]] || { echo "engine not found: $engine" >&2; exit 1; }

videos="$out/videos"
if [[ ! -f "$out/videos.done" || $(cat "$out/videos.done") != "$count" ]]; then
  rm -rf "$out"
  mkdir -p "$videos/bases"
  # Ten different phone videos: H.264 1080p at 30 frames a second, 10 to
  # 30 s, a keyframe a second and about 8 Mbit/s as phones record; every
  # third stored sideways with a rotation mark, as portrait videos are.
  seq 0 9 | xargs -P "$cores" -I{} sh -c '
    k={}
    seconds=$((10 + k * 2))
    ffmpeg -v error -y -f lavfi \
      -i "testsrc2=s=1920x1080:r=30:d=$seconds,noise=alls=12:allf=t" \
      -c:v libx264 -preset veryfast -b:v 8M -g 30 -pix_fmt yuv420p \
      -threads 2 "'"$videos"'/bases/plain$k.mp4"
    if [ $((k % 3)) -eq 2 ]; then
      ffmpeg -v error -y -i "'"$videos"'/bases/plain$k.mp4" -c copy \
        -metadata:s:v:0 rotate=90 "'"$videos"'/bases/base$k.mp4"
    else
      mv "'"$videos"'/bases/plain$k.mp4" "'"$videos"'/bases/base$k.mp4"
    fi'
  # The rest are hard links to them: the same work for both sides, without
  # gigabytes of test files.
  for ((i = 0; i < count; i++)); do
    dir="$videos/day$((i / 40))"
    mkdir -p "$dir"
    ln "$videos/bases/base$((i % 10)).mp4" "$dir/VID_$(printf %04d "$i").mp4"
  done
  rm -rf "$videos/bases"
  echo "$count" > "$out/videos.done"
fi
list="$out/list.txt"
find "$videos" -name '*.mp4' | sort > "$list"

echo "engine:  $engine"
echo "machine: $cores cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "videos:  $count H.264 1080p, 10-30 s (10 distinct files, hard-linked)"
echo

ffmpeg_out="$out/ffmpeg"
page="$videos/index.html"
engine_cmd="$engine -q -s $videos -o $page -e mp4 --thumbnails"
# One ffmpeg a video, one per core: ffmpeg's own threads on top, as a
# user's script would run it.
ffmpeg_cmd="xargs -a $list -P $cores -I{} sh -c 'ffmpeg -v error -y -ss 1 -i \"\$1\" -frames:v 1 $ffmpeg_out/\$(basename \"\$1\").jpg' _ {}"
# Read once so both sides start from the page cache.
cat "$list" | xargs cat > /dev/null
runs=()
for ((r = 0; r < rounds; r++)); do
  json="$out/run-$r.json"
  a=(-n engine --prepare "rm -rf $videos/index_files" "$engine_cmd")
  b=(-n ffmpeg --prepare "sh -c 'rm -rf $ffmpeg_out && mkdir -p $ffmpeg_out'" "$ffmpeg_cmd")
  if ((r % 2)); then set -- "${b[@]}" "${a[@]}"; else set -- "${a[@]}" "${b[@]}"; fi
  hyperfine -N --runs 2 --export-json "$json" "$@" >/dev/null
  runs+=("$json")
done

python3 - "$count" "${runs[@]}" <<'PY'
import json, statistics, sys
count = int(sys.argv[1])
times = {}
for name in sys.argv[2:]:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
median = {k: statistics.median(v) for k, v in times.items()}
e, f = median["engine"], median["ffmpeg"]
print(f"posters: engine {e:.2f} s ({count / e:.1f} videos/s), "
      f"ffmpeg -ss 1 -frames:v 1 {f:.2f} s ({count / f:.1f} videos/s): "
      f"{e / f:.2f}x (target at most 1.0x)")
PY
