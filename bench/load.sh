#!/usr/bin/env bash
# Serving while the work goes on: wrk against GET /api/status and GET /api/heartbeat, first
# with nothing running (the floor), then while a first scan of 50,000 files and a thumbnail
# generation run side by side. Prints requests per second and the heartbeat's p99 latency
# beside the floor; the goal is a heartbeat p99 under 20 ms while both tasks run.
# The tree (50,000 empty files in 1,000 folders and 12 short real clips) is made once and
# kept in bench/work/; each run starts the built program in a fresh working directory.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tree="$here/work/load-tree"
seconds=10
for tool in wrk curl ffmpeg; do
  command -v "$tool" >/dev/null || { echo "load: $tool is missing (make deps installs it)" >&2; exit 1; }
done

. "$here/tree.bash"
make_video_tree "$tree" 20
if [ ! -f "$tree/clips.done" ]; then
  mkdir -p "$tree/clips"
  for i in $(seq -w 0 11); do
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25" -t 10 \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p "$tree/clips/clip_$i.mp4"
  done
  : > "$tree/clips.done"
fi

run="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT

# The program, with a browser that opens nothing.
mkdir -p "$run/fake" "$run/work"
printf '#!/bin/sh\nexit 0\n' > "$run/fake/xdg-open"
chmod +x "$run/fake/xdg-open"
(cd "$run/work" && PATH="$run/fake:$PATH" exec "$build/kestrava" > "$run/out.txt" 2>&1) &
pid=$!
for _ in $(seq 1 200); do
  grep -q 'http://127.0.0.1:' "$run/out.txt" 2>/dev/null && break
  sleep 0.05
done
url=$(grep -o 'http://127.0.0.1:[0-9]*' "$run/out.txt" | head -1)
[ -n "$url" ] || { echo "load: the program gave no address" >&2; cat "$run/out.txt" >&2; exit 1; }

api() { curl -sf "$@"; }
api -H 'Content-Type: application/json' -d "{\"video_dir\":\"$tree\",\"thumb_size\":320}" "$url/api/settings" > /dev/null

# Both wrk runs side by side; prints "status_rps heartbeat_rps heartbeat_p99_ms".
measure() {
  wrk -t2 -c8 -d${seconds}s "$url/api/status" > "$run/status.txt" &
  local status_pid=$!
  wrk -t1 -c2 -d${seconds}s --latency "$url/api/heartbeat" > "$run/heartbeat.txt"
  wait "$status_pid"
  local p99
  p99=$(awk '$1 == "99%" { v = $2; u = v; gsub(/[0-9.]/, "", u); sub(/[a-z]+$/, "", v);
         f = (u == "us") ? 0.001 : (u == "s") ? 1000 : 1; printf "%.2f", v * f }' "$run/heartbeat.txt")
  printf '%s %s %s\n' "$(awk '/^Requests\/sec/ { print $2 }' "$run/status.txt")" \
    "$(awk '/^Requests\/sec/ { print $2 }' "$run/heartbeat.txt")" "$p99"
}
# Lines of the program's output (its log lines, the activity log's ring holds only 300).
lines() { grep -c -- "$1" "$run/out.txt" || true; }
scan_end='■ スキャン終了'
thumbs_end='■ サムネイル生成処理を終了しました\|■ 生成が必要な動画はありませんでした'
# Launches the task at $1 again whenever its run has ended (end line $2), for as long as the
# measurement lasts, so that it runs throughout; writes the number of runs to $3.
keep_running() {
  local launched=1
  while [ -e "$run/measuring" ]; do
    if [ "$(lines "$2")" -ge "$launched" ]; then
      api "$url$1" > /dev/null
      launched=$((launched + 1))
    fi
    sleep 0.1
  done
  echo "$launched" > "$3"
}

read -r idle_status idle_hb idle_p99 < <(measure)

# The first scan (50,000 inserts); the thumbnail generation once the scan has registered part
# of the tree, so that it has targets. A task that ends while wrk runs is launched again (a
# rescan, another generation pass).
api "$url/api/start-scan" > /dev/null
for _ in $(seq 1 200); do
  [ "$(lines '件を新規追加')" -ge 50 ] && break
  sleep 0.05
done
api "$url/api/start-thumbnails" > /dev/null
: > "$run/measuring"
keep_running /api/start-scan "$scan_end" "$run/scan.runs" &
keep_scan=$!
keep_running /api/start-thumbnails "$thumbs_end" "$run/thumbs.runs" &
keep_thumbs=$!
read -r busy_status busy_hb busy_p99 < <(measure)
rm -f "$run/measuring"
wait "$keep_scan" "$keep_thumbs"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
printf 'idle:        status %s req/s, heartbeat %s req/s, heartbeat p99 %s ms (floor)\n' "$idle_status" "$idle_hb" "$idle_p99"
printf 'both tasks:  status %s req/s, heartbeat %s req/s, heartbeat p99 %s ms   ratio %s to the floor (goal p99 < 20 ms: %s)\n' \
  "$busy_status" "$busy_hb" "$busy_p99" "$(ratio "$busy_p99" "$idle_p99")" \
  "$(awk -v p="$busy_p99" 'BEGIN { print (p < 20) ? "met" : "missed" }')"
printf 'tasks while measuring: %s scan runs (the first inserting 50,000 records), %s thumbnail generation runs\n' \
  "$(cat "$run/scan.runs")" "$(cat "$run/thumbs.runs")"
