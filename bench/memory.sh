#!/usr/bin/env bash
# The server's memory under large requests and under load, for this build and, when given, an
# earlier build beside it in the same run:
#   bench/memory.sh BUILD_DIR [EARLIER_BUILD_DIR]
# Each build's program starts in a fresh working directory on a copy of a 100,000-record
# catalogue. Printed, from /proc (VmHWM for peaks, reset between the two; VmRSS for the
# working set):
#   - the peak of one tags_batch request whose body is one text of 64 MiB (goal: within 3x
#     the body, <= 200 MB);
#   - the peak of one import of a ~250 MiB Shift_JIS file (goal: <= 800 MB);
#   - the working set at idle, at the end of 60 s of mixed load (listing, tag edits, stars,
#     imports and exports side by side), and 10 s after the load ended (goal: within idle +
#     64 MiB);
#   - what the heap's handling costs: eight listings of the catalogue side by side (best of
#     five rounds), to be read beside the earlier build's figure.
# MEMORY_LOAD_SECONDS changes the 60 s (a quick look at the figures' shape).
set -euo pipefail
builds=("$(cd "${1:-build}" && pwd)")
if [ -n "${2:-}" ]; then builds+=("$(cd "$2" && pwd)"); fi
load_seconds="${MEMORY_LOAD_SECONDS:-60}"
for tool in curl iconv awk; do
  command -v "$tool" >/dev/null || { echo "memory: $tool is missing (make deps installs it)" >&2; exit 1; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/fake"
printf '#!/bin/sh\nexit 0\n' > "$work/fake/xdg-open"
chmod +x "$work/fake/xdg-open"

gen="${builds[0]}/bench/import_memory_bench"
"${builds[0]}/bench/make_catalogue_bench" "$work/catalogue.db" 100000 >/dev/null

# One text of 64 MiB less the JSON around it, so that the body is just within the route's cap.
body="$work/tags_batch.json"
{
  printf '{"changes": [{"video_id": 1, "tags": "'
  head -c $(( (64 << 20) - 64 )) /dev/zero | tr '\0' 't'
  printf '"}]}'
} > "$body"
# The Shift_JIS import, as a spreadsheet saves it (no byte order mark), made from a longer
# UTF-8 file (Japanese text takes 2 bytes a character there instead of 3) to be ~250 MiB.
"$gen" csv "$work/catalogue.db" "$work/longer.csv" 273
tail -c +4 "$work/longer.csv" | iconv -f UTF-8 -t SHIFT_JIS > "$work/import-sjis.csv"
rm "$work/longer.csv"
# The load's own import: a file of ~8 MiB, as a user's edited export is.
"$gen" csv "$work/catalogue.db" "$work/import-small.csv" 8
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
printf 'tags_batch body %s MiB; Shift_JIS import %s MiB; load import %s MiB; load %s s\n' \
  "$(mib "$(stat -c %s "$body")")" "$(mib "$(stat -c %s "$work/import-sjis.csv")")" \
  "$(mib "$(stat -c %s "$work/import-small.csv")")" "$load_seconds"

for build in "${builds[@]}"; do
  run="$work/run"
  rm -rf "$run"; mkdir -p "$run"; cp "$work/catalogue.db" "$run/app.db"
  (cd "$run" && PATH="$work/fake:$PATH" exec "$build/kestrava" > "$run/out.txt" 2>&1) &
  pid=$!
  pids+=("$pid")
  url=""
  for _ in $(seq 400); do url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$run/out.txt" 2>/dev/null | head -1 || true); [ -n "$url" ] && break; sleep 0.05; done
  [ -n "$url" ] || { echo "memory: $build/kestrava did not start" >&2; cat "$run/out.txt" >&2; exit 1; }
  kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$pid/status"; }
  reset_peak() { echo 5 > "/proc/$pid/clear_refs"; }
  call() { curl -s -o /dev/null -H "Origin: $url" "$@"; }
  call "$url/api/heartbeat"
  call "$url/api/videos"  # the first listing, as the page makes it, before idle is taken
  sleep 1
  idle=$(kb VmRSS)

  # The import first: after the batch, the record it names holds the 64 MiB text, which the
  # import would read and keep for its undo. Then that record gets a short text again, so that
  # the load lists and exports the catalogue as it was.
  reset_peak
  call -F "file=@$work/import-sjis.csv;type=text/csv" "$url/api/import-csv"
  import_peak=$(kb VmHWM)
  reset_peak
  call -H 'Content-Type: application/json' --data-binary "@$body" "$url/api/videos/tags_batch"
  batch_peak=$(kb VmHWM)
  call -H 'Content-Type: application/json' -d '{"changes": [{"video_id": 1, "tags": "a"}]}' "$url/api/videos/tags_batch"
  after_large=$(kb VmRSS)

  listings_ms=999999
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N); side=()
    for _ in 1 2 3 4 5 6 7 8; do call "$url/api/videos" & side+=($!); done
    wait "${side[@]}"
    t=$(( ($(date +%s%N) - t0) / 1000000 )); [ "$t" -lt "$listings_ms" ] && listings_ms=$t
  done

  # The load: each kind of request in a loop of its own, all at once, with the heartbeat.
  end=$(( $(date +%s) + load_seconds ))
  loop() { while [ "$(date +%s)" -lt "$end" ]; do "$@" || true; done; }
  loaders=()
  loop call "$url/api/videos" & loaders+=($!)
  loop call "$url/api/videos" & loaders+=($!)
  edit_tags() { call -H 'Content-Type: application/json' -d "{\"tags\": \"編集/$RANDOM, 人物_a\"}" "$url/api/videos/$(( RANDOM % 100000 + 1 ))/tags"; }
  edit_stars() { call -H 'Content-Type: application/json' -d "{\"star_count\": $(( RANDOM % 6 ))}" "$url/api/videos/$(( RANDOM % 100000 + 1 ))/stars"; }
  beat() { call "$url/api/heartbeat"; sleep 5; }
  loop edit_tags & loaders+=($!)
  loop edit_stars & loaders+=($!)
  loop call -F "file=@$work/import-small.csv;type=text/csv" "$url/api/import-csv" & loaders+=($!)
  loop call "$url/api/export-csv" & loaders+=($!)
  loop beat & loaders+=($!)
  wait "${loaders[@]}"
  after_load=$(kb VmRSS)
  load_peak=$(kb VmHWM)
  call "$url/api/heartbeat"
  sleep 10
  settled=$(kb VmRSS)

  echo "== $build/kestrava"
  awk -v i="$idle" -v b="$batch_peak" -v s="$(stat -c %s "$body")" -v p="$import_peak" -v a="$after_large" \
      -v l="$after_load" -v h="$load_peak" -v t="$settled" -v w="$listings_ms" 'BEGIN {
    m = 1024
    printf "tags_batch 64 MiB text: peak %.0f MB, %.2fx the body (goal <= 3x, <= 200 MB)\n", b * m / 1e6, b * m / s
    printf "Shift_JIS import:       peak %.0f MB (goal <= 800 MB)\n", p * m / 1e6
    printf "after both: %+.0f MiB over idle\n", (a - i) / m
    printf "working set: idle %.0f MiB, end of load %.0f MiB (peak %.0f MiB), 10 s later %.0f MiB\n", i / m, l / m, h / m, t / m
    printf "  10 s after the load: %+.0f MiB over idle, %.2f of the 64 MiB allowed\n", (t - i) / m, (t - i) / m / 64
    printf "eight listings side by side: %d ms\n", w
  }'
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
