#!/usr/bin/env bash
# The CPU the remux costs the server, as a share of one core while the video plays in real
# time (goal <= 5%), beside its floor: the same file sent as it lies by the direct stream.
# A 1080p H.264 TS with AAC sound of 60 s (made once, kept in bench/work/): the server's user
# and system CPU time over a whole remux read as fast as it comes, divided by the clip's
# length; and over 15 s of a read at the clip's own byte rate (the pace a player reads at).
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in ffmpeg curl sqlite3; do
  command -v "$tool" >/dev/null || { echo "remux: $tool is missing (make deps installs it)" >&2; exit 1; }
done
seconds=60
clip="$here/work/remux-1080p-${seconds}s.ts"
mkdir -p "$here/work"
if [ ! -f "$clip" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" -c:v libx264 -preset veryfast -b:v 6M -g 60 \
    -pix_fmt yuv420p -c:a aac -f mpegts "$clip.part"
  mv "$clip.part" "$clip"
fi

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkfifo "$work/out"
(cd "$work" && exec "$build/kestrava" >"$work/out" 2>/dev/null </dev/null) &
pid=$!
exec 3<"$work/out"
IFS= read -r -t 20 line <&3
url="$(grep -o 'http://127.0.0.1:[0-9]*' <<<"$line")"
cat <&3 >/dev/null &   # the rest of its output, so that it never blocks writing
for _ in $(seq 100); do curl -fs "$url/api/heartbeat" >/dev/null && break; sleep 0.05; done
sqlite3 "$work/app.db" "INSERT INTO videos (id, file_path, filename, comment3) VALUES (1, '$clip', 'clip.ts', '')"

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# CPU seconds of the server while the command runs.
cpu_of() {
  local before after
  before="$(cpu_ticks)"
  "$@" >/dev/null || true   # a paced read ends by its own time limit
  after="$(cpu_ticks)"
  awk -v a="$before" -v b="$after" -v t="$ticks" 'BEGIN { printf "%.3f", (b - a) / t }'
}
share() { awk -v c="$1" -v s="$2" 'BEGIN { printf "%.2f", 100 * c / s }'; }

size="$(stat -c %s "$clip")"
rate=$((size / seconds))
remux_cpu="$(cpu_of curl -fsS -o /dev/null "$url/api/videos/1/stream?remux=mp4")"
direct_cpu="$(cpu_of curl -fsS -o /dev/null "$url/api/videos/1/stream")"
paced_cpu="$(cpu_of curl -s -o /dev/null --max-time 15 --limit-rate "$rate" "$url/api/videos/1/stream?remux=mp4")"
paced_direct="$(cpu_of curl -s -o /dev/null --max-time 15 --limit-rate "$rate" "$url/api/videos/1/stream")"

printf 'remux of %d s of 1080p H.264 (%d MB): %s s CPU = %s%% of one core at real time   direct stream (floor): %s s = %s%%   ratio %sx\n' \
  "$seconds" $((size / 1000000)) "$remux_cpu" "$(share "$remux_cpu" "$seconds")" "$direct_cpu" \
  "$(share "$direct_cpu" "$seconds")" "$(awk -v a="$remux_cpu" -v b="$direct_cpu" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
printf "read at the clip's pace for 15 s: remux %s%% of one core   direct stream (floor) %s%%   (goal: remux <= 5%%)\n" \
  "$(share "$paced_cpu" 15)" "$(share "$paced_direct" 15)"
