#!/usr/bin/env bash
# Film strip speed. Seconds per 1080p clip of Kestrava's strip task (24 frames, each the
# keyframe at or before its time) beside its floor: 24 separate `ffmpeg -ss T -i FILE
# -frames:v 1` runs per clip at the same times, the clips side by side (as many at once as
# cores). On two cores and on all the cores this program may use. Goals: at most 0.2 s per
# clip on all cores, at most 0.25x the floor on both.
# The clips (60 s, 25 fps, a keyframe every 2 s, noise on every frame) are made once and kept in bench/work/.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work/strips"
clips_dir="$work/clips"
ours="$build/bench/strips_bench"
mkdir -p "$clips_dir"
for tool in ffmpeg taskset xargs; do
  command -v "$tool" >/dev/null || { echo "strips: $tool is missing (make deps installs it)" >&2; exit 1; }
done

n=8
frames=24
duration=60
clips=()
pids=()
for i in $(seq 0 $((n - 1))); do
  clip="$clips_dir/clip_$i.mp4"
  clips+=("$clip")
  [ -s "$clip" ] && continue
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" -t "$duration" \
    -vf "hue=h=$((i * 45)),noise=alls=12:allf=t+u" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -g 50 -keyint_min 50 -sc_threshold 0 "$clip.part.mp4" && mv "$clip.part.mp4" "$clip" &
  pids+=($!)
done
if [ ${#pids[@]} -gt 0 ]; then
  echo "making ${#pids[@]} 1080p clips of ${duration} s (once)..."
  for pid in "${pids[@]}"; do wait "$pid" || { echo "strips: making a clip failed" >&2; exit 1; }; done
fi

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
min() { printf '%s\n' "$@" | sort -g | head -1; }
# The strip's times: the middle of each of 24 equal parts of the clip.
times=()
for k in $(seq 0 $((frames - 1))); do times+=("$(calc "$duration * (2 * $k + 1) / (2 * $frames)")"); done

run_ours() {
  "$@" "$ours" "$work/ours" "${clips[@]}" 2>/dev/null > "$work/ours.out"
  awk '$1 == "seconds" {print $2}' "$work/ours.out"
}
ours_fact() { awk -v k="$1" '$1 == k {print $2}' "$work/ours.out"; }
# One clip's 24 runs, one after another; the clips run side by side, `cores` at once.
cat > "$work/floor_clip.sh" <<'SCRIPT'
clip="$1"; dir="$2"; shift 2; k=0
for t in "$@"; do
  ffmpeg -nostdin -v error -y -ss "$t" -i "$clip" -frames:v 1 -vf scale=160:-2 "$dir/$(basename "$clip" .mp4)_$k.jpg"
  k=$((k + 1))
done
SCRIPT
run_floor() {
  local cores="$1"
  shift
  rm -rf "$work/floor" && mkdir -p "$work/floor"
  local start end
  start=$(date +%s.%N)
  printf '%s\n' "${clips[@]}" | "$@" xargs -P "$cores" -I{} bash "$work/floor_clip.sh" {} "$work/floor" "${times[@]}"
  end=$(date +%s.%N)
  calc "$end - $start"
}

# The cores this program may use (it may itself run under taskset): all of them, and the first two.
allowed=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
cpus=()
IFS=, read -ra ranges <<< "$allowed"
for r in "${ranges[@]}"; do
  if [[ $r == *-* ]]; then for c in $(seq "${r%-*}" "${r#*-}"); do cpus+=("$c"); done; else cpus+=("$r"); fi
done
all=${#cpus[@]}

printf 'film strips of %d frames, %d 1080p clips of %d s (keyframe every 2 s), best of two runs each\n' "$frames" "$n" "$duration"
printf '%-10s %14s %14s %10s  %s\n' cores kestrava/clip floor/clip ours/floor largest-strip
for set in two all; do
  if [ "$set" = two ]; then cores=2; list="${cpus[0]},${cpus[1]}"; else cores=$all; list="$allowed"; fi
  pin=(taskset -c "$list")
  o=(); f=()
  # ours, floor, floor, ours: drift and order effects fall on both alike
  o+=("$(run_ours "${pin[@]}")")
  f+=("$(run_floor "$cores" "${pin[@]}")")
  f+=("$(run_floor "$cores" "${pin[@]}")")
  o+=("$(run_ours "${pin[@]}")")
  bo=$(min "${o[@]}"); bf=$(min "${f[@]}")
  printf '%-10s %13.3fs %13.3fs %9.3fx  %s bytes (%s made)\n' "$cores" \
    "$(calc "$bo / $n")" "$(calc "$bf / $n")" "$(calc "$bo / $bf")" "$(ours_fact largest)" "$(ours_fact made)"
done
rm -rf "$work/ours" "$work/floor" "$work/ours.out" "$work/floor_clip.sh"
