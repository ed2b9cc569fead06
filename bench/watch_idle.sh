#!/usr/bin/env bash
# The folder watcher's idle cost: two programs side by side over the same 60 s, each listing
# 10 folders of 10,000 files (100 sub-folders of 100 files), one watching them and one with
# the watcher switched off. Prints the CPU time (user + system) each spent in the window.
# Goal: watching costs nothing measurable, well under 0.1 s.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
seconds="${WATCH_IDLE_SECONDS:-60}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin" "$work/videos"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
folders=""
for f in $(seq 1 10); do
  for d in $(seq 1 100); do
    dir="$work/videos/f$f/d$d"
    mkdir -p "$dir"
    (cd "$dir" && touch $(seq -f 'v%g.mp4' 1 100))
  done
  folders+="$work/videos/f$f\n"
done

start() {  # <name>: starts a program in $work/<name>; prints its pid and port
  mkdir -p "$work/$1"
  (cd "$work/$1" && PATH="$work/bin:$PATH" DISPLAY= exec "$build/kestrava" >"$work/$1.out" 2>&1) &
  local pid=$! port=""
  for _ in $(seq 1 200); do
    port="$(grep -o '127.0.0.1:[0-9]*' "$work/$1.out" 2>/dev/null | head -n 1 | cut -d: -f2)" || true
    [ -n "$port" ] && break
    sleep 0.05
  done
  echo "$pid $port"
}
post() { curl -s -o /dev/null -X POST -H 'Content-Type: application/json' -d "$2" "http://127.0.0.1:$1$3"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

read -r on_pid on_port < <(start watching)
read -r off_pid off_port < <(start off)
pids=("$on_pid" "$off_pid")
body="{\"video_dir\": \"$(printf "$folders" | sed ':a;N;$!ba;s/\n/\\n/g')\", \"thumb_size\": 640}"
post "$off_port" '{"enabled": false}' /api/watch-settings
post "$on_port" "$body" /api/settings
post "$off_port" "$body" /api/settings
for _ in $(seq 1 600); do
  curl -s "http://127.0.0.1:$on_port/api/watch-status" | grep -q "f10\"\]" && break
  sleep 0.1
done
curl -s "http://127.0.0.1:$on_port/api/watch-status" | grep -q "f10\"\]" || { echo "watch_idle: the folders were not watched"; exit 1; }
sleep 3  # the last reading of the settings settles
curl -s -o /dev/null "http://127.0.0.1:$on_port/api/heartbeat"
curl -s -o /dev/null "http://127.0.0.1:$off_port/api/heartbeat"

hz="$(getconf CLK_TCK)"
on0=$(cpu_ticks "$on_pid"); off0=$(cpu_ticks "$off_pid")
sleep "$seconds"
on1=$(cpu_ticks "$on_pid"); off1=$(cpu_ticks "$off_pid")
awk -v a=$((on1 - on0)) -v b=$((off1 - off0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "idle %d s, 10 folders of 10,000 files: watching %.2f s CPU, watcher off %.2f s CPU, difference %.2f s (goal < 0.1 s)\n",
    s, a / hz, b / hz, (a - b) / hz }'
