#!/usr/bin/env bash
# The memory of a 236 MiB CSV import over a 100,000-record catalogue, each id named ~26
# times, saved as UTF-8, and of a ~250 MiB one saved as Shift_JIS (as a spreadsheet saves it):
# peak resident memory (/usr/bin/time -v) of the import handler run three times in one process, and what the process keeps after each run, beside
# the upload and the catalogue. Then the same three imports through the real program (curl
# uploads; VmHWM and VmRSS read from /proc), which also counts the host's copies of the upload.
# Goal: peak within 3x (upload + catalogue file), memory given back after each commit.
# Usage: bench/import_memory.sh BUILD_DIR [EARLIER_BUILD_DIR]   (the second for a side-by-side figure)
set -euo pipefail
builds=("$(cd "${1:-build}" && pwd)")
if [ -n "${2:-}" ]; then builds+=("$(cd "$2" && pwd)"); fi
mib=236
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${builds[0]}/bench/make_catalogue_bench" "$work/catalogue.db" 100000 >/dev/null
"${builds[0]}/bench/import_memory_bench" csv "$work/catalogue.db" "$work/import-utf8.csv" "$mib"
# Records of the same kind in Shift_JIS, without the byte order mark: made from a longer UTF-8
# file, as the Japanese text takes 2 bytes a character there instead of 3, to be ~250 MiB.
"${builds[0]}/bench/import_memory_bench" csv "$work/catalogue.db" "$work/longer.csv" 273
tail -c +4 "$work/longer.csv" | iconv -f UTF-8 -t SHIFT_JIS >"$work/import-sjis.csv"
rm "$work/longer.csv"
catalogue=$(stat -c %s "$work/catalogue.db")

for encoding in utf8 sjis; do
import="$work/import-$encoding.csv"
upload=$(stat -c %s "$import")
printf '\n### %s: upload %.1f MiB, catalogue file %.1f MiB\n' "$encoding" "$(awk -v b="$upload" 'BEGIN { print b / 1048576 }')" \
  "$(awk -v b="$catalogue" 'BEGIN { print b / 1048576 }')"

for build in "${builds[@]}"; do
  out="$(/usr/bin/time -v "$build/bench/import_memory_bench" run "$work/catalogue.db" "$import" 3 "$work/run" 2>"$work/time.txt")"
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  baseline_kb=$(printf '%s\n' "$out" | sed -n 's/^baseline_kb=//p')
  kept=$(printf '%s\n' "$out" | sed -n 's/^rss_after_kb=//p' |
         awk -v b="$baseline_kb" '{ printf "%s%+.0f", (NR > 1 ? " " : ""), ($1 - b) / 1024 }')
  echo "== $build"
  printf '%s\n' "$out" | sed -n '0,/^reply=/s/^reply=/reply: /p'
  awk -v p="$peak_kb" -v u="$upload" -v c="$catalogue" -v b="$baseline_kb" 'BEGIN {
    printf "peak %.0f MiB (%.0f MiB above the process holding the upload), ratio to upload + catalogue %.2f (goal <= 3)\n",
           p / 1024, (p - b) / 1024, p * 1024 / (u + c) }'
  echo "kept after each run, MiB above the process holding the upload: $kept"
done

# The real program: started in a fresh working directory on a copy of the catalogue.
through_program() {
  local build=$1 dir="$work/program"
  rm -rf "$dir"; mkdir -p "$dir"; cp "$work/catalogue.db" "$dir/app.db"
  (cd "$dir" && exec "$build/kestrava" >"$dir/out.txt" 2>"$dir/err.txt") &
  local pid=$! url=""
  for _ in $(seq 200); do url=$(head -1 "$dir/out.txt" 2>/dev/null || true); [ -n "$url" ] && break; sleep 0.05; done
  kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$pid/status"; }
  local idle kept=""
  idle=$(kb VmRSS)
  for _ in 1 2 3; do
    curl -s -o /dev/null -H "Origin: $url" -F "file=@$import;type=text/csv" "$url/api/import-csv"
    kept="$kept $(( ($(kb VmRSS) - idle) / 1024 ))"
  done
  echo "== $build/kestrava"
  awk -v p="$(kb VmHWM)" -v i="$idle" -v u="$upload" -v c="$catalogue" 'BEGIN {
    printf "peak %.0f MiB (idle %.0f MiB), ratio to upload + catalogue %.2f (goal <= 3)\n", p / 1024, i / 1024, p * 1024 / (u + c) }'
  echo "kept after each import, MiB above idle:$kept"
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
}
for build in "${builds[@]}"; do through_program "$build"; done
done
