#!/usr/bin/env bash
# Serving while the host is held and the work goes on, for this build and, when given, an
# earlier build beside it in the same run:
#   bench/load.sh BUILD_DIR [EARLIER_BUILD_DIR]
# Each build's program starts in a fresh working directory holding a 100,000-record
# catalogue. Measured, with wrk against GET /api/heartbeat (its p99 latency; goal <= 20 ms
# in every column) and GET /api/status (requests per second):
#   idle; under 200 connections sending a request head one byte a second; under 2,000 idle
#   connections; while 100,000-row CSV imports run one after another; while a first scan of
#   50,000 files and a thumbnail generation run side by side.
# And the peak resident memory above the idle process of the listing of the 100,000
# records (with a digest of its body) and of 20 concurrent requests of 2,000 byte ranges.
# The tree (50,000 empty files in 1,000 folders and 12 short real clips) is made once and
# kept in bench/work/.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
earlier="${2:+$(cd "$2" && pwd)}"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
tree="$here/work/load-tree"
catalogue="$here/work/load-catalogue.db"
seconds=10
for tool in wrk curl ffmpeg sha256sum; do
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
[ -f "$catalogue" ] || "$build/bench/make_catalogue_bench" "$catalogue" 100000 >/dev/null

run="$(mktemp -d)"
pid=""
helpers=()
stop_program() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
cleanup() {
  for h in "${helpers[@]}"; do kill "$h" 2>/dev/null || true; done
  stop_program
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/fake"
printf '#!/bin/sh\nexit 0\n' > "$run/fake/xdg-open"
chmod +x "$run/fake/xdg-open"

# Starts the program of build $1 in a fresh working directory with the catalogue; sets pid, url.
start_program() {
  rm -rf "$run/work" && mkdir -p "$run/work"
  cp "$catalogue" "$run/work/app.db"
  cp -r "$source_dir/frontend" "$run/work/frontend"
  (cd "$run/work" && PATH="$run/fake:$PATH" exec "$1/kestrava" > "$run/out.txt" 2>&1) &
  pid=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(grep -o 'http://127.0.0.1:[0-9]*' "$run/out.txt" 2>/dev/null | head -1 || true)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "load: the program gave no address" >&2; cat "$run/out.txt" >&2; exit 1; }
  for _ in $(seq 1 100); do curl -sf "$url/api/heartbeat" >/dev/null && break; sleep 0.05; done
}
api() { curl -sf "$@"; }
# Until the program answers again (a host that was held may need a while to drain).
wait_ready() {
  for _ in $(seq 1 60); do curl -sf -m 1 "$url/api/heartbeat" >/dev/null && return 0; sleep 0.5; done
  return 1
}
kib() {
  [ -e "/proc/$pid/status" ] || { echo "load: the program ended; its output:" >&2; cat "$run/out.txt" >&2; exit 1; }
  awk -v k="$1" '$1 == k":" { print $2 }' "/proc/$pid/status"
}
# Forgets the peak resident memory so far (Linux: clear_refs 5).
reset_peak() { echo 5 > "/proc/$pid/clear_refs" 2>/dev/null || true; }

# Both wrk runs side by side; prints "status_rps heartbeat_p99_ms heartbeat_timeouts
# heartbeat_rps" (a p99 over the few heartbeats that were answered says little alone).
measure() {
  wrk -t2 -c8 -d${seconds}s "$url/api/status" > "$run/status.txt" &
  local status_pid=$!
  wrk -t1 -c2 -d${seconds}s --latency "$url/api/heartbeat" > "$run/heartbeat.txt" || true
  wait "$status_pid" || true
  local p99 timeouts
  p99=$(awk '$1 == "99%" { v = $2; u = v; gsub(/[0-9.]/, "", u); sub(/[a-z]+$/, "", v);
         f = (u == "us") ? 0.001 : (u == "s") ? 1000 : 1; printf "%.2f", v * f }' "$run/heartbeat.txt")
  timeouts=$(awk '/Socket errors/ { for (i = 1; i <= NF; i++) if ($i == "timeout") { print $(i - 1) + 0; exit } }' "$run/heartbeat.txt")
  printf '%s %s %s %s\n' "$(awk '/^Requests\/sec/ { print $2 }' "$run/status.txt")" "${p99:-none}" "${timeouts:-0}" \
    "$(awk '/^Requests\/sec/ { print $2 }' "$run/heartbeat.txt")"
}
lines() { grep -c -- "$1" "$run/out.txt" || true; }
# Launches the task at $1 again whenever its run has ended (end line $2), while measuring.
keep_running() {
  local launched=1
  while [ -e "$run/measuring" ]; do
    if [ "$(lines "$2")" -ge "$launched" ]; then
      api "$url$1" > /dev/null || true
      launched=$((launched + 1))
    fi
    sleep 0.1
  done
}

# All figures of build $1 into the file $2 as "name value" lines.
measure_build() {
  local b="$1" out="$2"
  : > "$out"
  put() { echo "$1 $2" >> "$out"; }

  # The listing and the ranges, each from the idle process.
  start_program "$b"
  sleep 1
  local idle_kib peak_kib
  idle_kib=$(kib VmRSS); reset_peak
  curl -sf "$url/api/videos" -o "$run/listing.json"
  peak_kib=$(kib VmHWM)
  put listing_peak_mib "$(awk -v p="$peak_kib" -v i="$idle_kib" 'BEGIN { printf "%.1f", (p - i) / 1024 }')"
  put listing_bytes "$(stat -c %s "$run/listing.json")"
  put listing_sha256 "$(sha256sum "$run/listing.json" | cut -c1-16)"
  local ranges="bytes=0-" file
  for _ in $(seq 2 2000); do ranges="$ranges,0-"; done
  file=$(cd "$run/work/frontend" && find . -type f -printf '%s %P\n' | sort -n | tail -1 | cut -d' ' -f2)
  idle_kib=$(kib VmRSS); reset_peak
  local fetches=()
  for _ in $(seq 20); do
    curl -s -H "Range: $ranges" "$url/static/$file" -o /dev/null &
    fetches+=($!)
  done
  wait "${fetches[@]}"
  peak_kib=$(kib VmHWM)
  put ranges_peak_mib "$(awk -v p="$peak_kib" -v i="$idle_kib" 'BEGIN { printf "%.1f", (p - i) / 1024 }')"
  stop_program

  start_program "$b"
  local rps p99 timeouts hb
  read -r rps p99 timeouts hb < <(measure)
  put status_rps "$rps"; put hb_idle "$p99"; put hb_idle_timeouts "$timeouts"; put hb_idle_rps "$hb"

  stop_program; start_program "$b"
  "$build/bench/connections_bench" "${url##*:}" slow 200 $((seconds + 2)) > /dev/null &
  helpers+=($!)
  sleep 1
  read -r rps p99 timeouts hb < <(measure)
  wait "${helpers[-1]}" || true
  put hb_slow "$p99"; put hb_slow_timeouts "$timeouts"; put hb_slow_rps "$hb"
  wait_ready || put hb_slow "unanswered"

  stop_program; start_program "$b"
  "$build/bench/connections_bench" "${url##*:}" idle 2000 $((seconds + 2)) > /dev/null &
  helpers+=($!)
  sleep 1
  read -r rps p99 timeouts hb < <(measure)
  wait "${helpers[-1]}" || true
  put hb_idle_conns "$p99"; put hb_idle_conns_timeouts "$timeouts"; put hb_idle_conns_rps "$hb"
  wait_ready || put hb_idle_conns "unanswered"

  # 100,000-row imports one after another (the export of the catalogue, imported again).
  stop_program; start_program "$b"
  curl -sf "$url/api/export-csv" -o "$run/catalogue.csv"
  : > "$run/measuring"
  ( while [ -e "$run/measuring" ]; do curl -s -F "file=@$run/catalogue.csv;type=text/csv" "$url/api/import-csv" > /dev/null; done ) &
  local importer=$!
  sleep 0.5
  read -r rps p99 timeouts hb < <(measure)
  rm -f "$run/measuring"; wait "$importer" || true
  put hb_import "$p99"; put hb_import_timeouts "$timeouts"; put hb_import_rps "$hb"
  stop_program; start_program "$b"

  api -H 'Content-Type: application/json' -d "{\"video_dir\":\"$tree\",\"thumb_size\":320}" "$url/api/settings" > /dev/null
  api "$url/api/start-scan" > /dev/null
  for _ in $(seq 1 200); do
    [ "$(lines '件を新規追加')" -ge 50 ] && break
    sleep 0.05
  done
  api "$url/api/start-thumbnails" > /dev/null
  : > "$run/measuring"
  keep_running /api/start-scan '■ スキャン終了' &
  local keep_scan=$!
  keep_running /api/start-thumbnails '■ サムネイル生成処理を終了しました\|■ 生成が必要な動画はありませんでした' &
  local keep_thumbs=$!
  read -r rps p99 timeouts hb < <(measure)
  rm -f "$run/measuring"; wait "$keep_scan" "$keep_thumbs" || true
  put hb_scan "$p99"; put hb_scan_timeouts "$timeouts"; put hb_scan_rps "$hb"; put status_rps_scan "$rps"
  stop_program
  echo "load: measured $b" >&2
}

measure_build "$build" "$run/this.txt"
[ -n "$earlier" ] && measure_build "$earlier" "$run/earlier.txt"

value() { awk -v k="$2" '$1 == k { v = $2 } END { print v }' "$1"; }
row() {  # label key unit
  if [ -n "$earlier" ]; then
    local a b
    a=$(value "$run/this.txt" "$2"); b=$(value "$run/earlier.txt" "$2")
    printf '%-44s %14s %14s %8s\n' "$1 ($3)" "$a" "$b" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')"
  else
    printf '%-44s %14s\n' "$1 ($3)" "$(value "$run/this.txt" "$2")"
  fi
}
if [ -n "$earlier" ]; then printf '%-44s %14s %14s %8s\n' "" "this build" "earlier" "ratio"; fi
row "heartbeat p99 idle" hb_idle ms
row "  timeouts" hb_idle_timeouts n
row "  heartbeats answered" hb_idle_rps req/s
row "heartbeat p99 under 200 slow heads" hb_slow ms
row "  timeouts" hb_slow_timeouts n
row "  heartbeats answered" hb_slow_rps req/s
row "heartbeat p99 under 2,000 idle connections" hb_idle_conns ms
row "  timeouts" hb_idle_conns_timeouts n
row "  heartbeats answered" hb_idle_conns_rps req/s
row "heartbeat p99 during 100,000-row imports" hb_import ms
row "  timeouts" hb_import_timeouts n
row "  heartbeats answered" hb_import_rps req/s
row "heartbeat p99 during a scan and thumbnails" hb_scan ms
row "  timeouts" hb_scan_timeouts n
row "  heartbeats answered" hb_scan_rps req/s
row "/api/status idle" status_rps req/s
row "/api/status during a scan and thumbnails" status_rps_scan req/s
row "peak above idle, listing of 100,000" listing_peak_mib MiB
row "listing body" listing_bytes bytes
row "listing body sha256" listing_sha256 prefix
row "peak above idle, 20 x 2,000 ranges" ranges_peak_mib MiB
echo "goal: heartbeat p99 <= 20 ms in every column; /api/status no lower than the earlier build's"
