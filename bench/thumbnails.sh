#!/usr/bin/env bash
# Thumbnail generation speed. Time per video of Kestrava's generation task beside (a) its
# floor, a bare program making the same OpenCV calls for the same five frames, and (b)
# ffmpegthumbnailer making one 640-wide frame at each of the five positions (it seeks to
# keyframes, so its frames differ: what a user might run instead). On 2 cores and on all
# cores. The last column compares Kestrava's images with the floor's, byte for byte. Then
# the selection pass over 100,000 records.
# The 1080p clips (20 s, 25 fps, a keyframe every 10 s) are made once and kept in bench/work/.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work/thumbnails"
clips_dir="$work/clips"
ours="$build/bench/thumbnails_bench"
floor="$build/bench/thumb_floor_bench"
mkdir -p "$clips_dir"
for tool in ffmpeg ffmpegthumbnailer taskset; do
  command -v "$tool" >/dev/null || { echo "thumbnails: $tool is missing (make deps installs it)" >&2; exit 1; }
done

# Temporal noise on each source keeps the streams as heavy to decode as camera footage.
sources=(testsrc2 testsrc smptehdbars gradients sierpinski yuvtestsrc)
clips=()
pids=()
for i in "${!sources[@]}"; do
  clip="$clips_dir/clip_$i.mp4"
  clips+=("$clip")
  [ -s "$clip" ] && continue
  ffmpeg -nostdin -v error -y -f lavfi -i "${sources[$i]}=size=1920x1080:rate=25" -t 20 \
    -vf "noise=alls=12:allf=t+u" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -g 250 -keyint_min 250 -sc_threshold 0 "$clip.part.mp4" && mv "$clip.part.mp4" "$clip" &
  pids+=($!)
done
if [ ${#pids[@]} -gt 0 ]; then
  echo "making ${#pids[@]} 1080p clips (once)..."
  for pid in "${pids[@]}"; do wait "$pid" || { echo "thumbnails: making a clip failed" >&2; exit 1; }; done
fi
n=${#clips[@]}

run_ours() { "$@" "$ours" generate "$work/ours" "${clips[@]}" 2>&1 >/dev/null | awk '/^seconds/ {print $2}'; }
run_floor() {
  rm -rf "$work/floor" && mkdir -p "$work/floor"
  "$@" "$floor" "$work/floor" 640 "${clips[@]}" | awk '/^seconds/ {print $2}'
}
run_ftn() {
  rm -rf "$work/ftn" && mkdir -p "$work/ftn"
  local start end
  start=$(date +%s.%N)
  for clip in "${clips[@]}"; do
    for pct in 16 33 50 66 83; do
      "$@" ffmpegthumbnailer -i "$clip" -o "$work/ftn/$(basename "$clip" .mp4)_$pct.jpg" -s 640 -t "$pct" 2>/dev/null
    done
  done
  end=$(date +%s.%N)
  calc "$end - $start"
}
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
# Kestrava's images must be the floor's, byte for byte: record i is the floor's video i+2.
same_bytes() {
  local i=1 differ=0
  for clip in "${clips[@]}"; do
    for n in 1 2 3 4 5; do
      cmp -s "$work/ours/thumbnails/${i}_$n.jpg" "$work/floor/$((i + 2))_$n.jpg" || differ=$((differ + 1))
    done
    cmp -s "$work/ours/thumbnails/$i.jpg" "$work/floor/$((i + 2)).jpg" || differ=$((differ + 1))
    i=$((i + 1))
  done
  if [ "$differ" = 0 ]; then echo "same bytes"; else echo "$differ IMAGES DIFFER"; fi
}
min() { printf '%s\n' "$@" | sort -g | head -1; }

all=$(nproc)
last=$((all - 1))
printf 'time per 1080p video (%d clips), best of the runs\n' "$n"
printf '%-10s %10s %10s %18s %10s %10s  %s\n' cores kestrava floor ffmpegthumbnailer ours/floor ftn/floor output
for cores in 2 "$all"; do
  if [ "$cores" = 2 ]; then pin=(taskset -c 0,1); else pin=(taskset -c "0-$last"); fi
  o=(); f=()
  # ours, floor, floor, ours: drift and order effects fall on both alike
  o+=("$(run_ours "${pin[@]}")")
  f+=("$(run_floor "${pin[@]}")")
  f+=("$(run_floor "${pin[@]}")")
  o+=("$(run_ours "${pin[@]}")")
  t=$(run_ftn "${pin[@]}")
  bo=$(min "${o[@]}"); bf=$(min "${f[@]}")
  printf '%-10s %9.3fs %9.3fs %17.3fs %9.3fx %9.3fx  %s\n' "$cores" \
    "$(calc "$bo / $n")" "$(calc "$bf / $n")" "$(calc "$t / $n")" "$(calc "$bo / $bf")" "$(calc "$t / $bf")" "$(same_bytes)"
done

echo "selection pass over 100000 records (load of the records included; floor: the existence tests alone)"
for kind in missing empty; do
  out=$("$ours" selection "$work/selection" 100000 "$kind" 2>&1 >/dev/null)
  get() { echo "$out" | awk -v k="$1" '$1 == k {print $2}'; }
  printf '  files %-8s pass %.3fs  (load %.3fs, existence tests %.3fs)  targets %s\n' "$kind" \
    "$(get pass)" "$(get load)" "$(get exists)" "$(get targets)"
done
rm -rf "$work/selection" "$work/ours" "$work/floor" "$work/ftn"
