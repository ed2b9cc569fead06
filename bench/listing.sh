#!/usr/bin/env bash
# The catalogue listing of 100,000 records beside its floor, the sqlite3 tool's JSON dump of
# the same table, both timed in this run (best of 3), both written to /dev/null as they come.
# Goal: within 0.5x of the floor, and a peak resident memory under 3x the reply's size.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work"
db="$work/listing-catalogue.db"
runs=3
mkdir -p "$work"

"$build/bench/make_catalogue_bench" "$db" 100000 >/dev/null

now_ns() { date +%s%N; }
cat "$db" >/dev/null  # both sides start from a warm file cache
floor_ms=""
for _ in $(seq "$runs"); do
  t0=$(now_ns)
  sqlite3 -json "$db" 'select * from videos' >/dev/null
  t1=$(now_ns)
  ms=$(( (t1 - t0) / 1000000 ))
  if [ -z "$floor_ms" ] || [ "$ms" -lt "$floor_ms" ]; then floor_ms=$ms; fi
done

out="$("$build/bench/listing_bench" "$db" "$runs")"
value() { printf '%s\n' "$out" | sed -n "s/^$1=//p"; }
listing_ms=$(value listing_ms)
records=$(value records)
reply_bytes=$(value reply_bytes)
peak=$(value peak_rss_bytes)

echo "floor  sqlite3 -json select * (100000 rows): ${floor_ms} ms"
echo "listing, streamed as the route sends it (${records} records): ${listing_ms} ms"
awk -v a="$listing_ms" -v b="$floor_ms" 'BEGIN { printf "ratio listing/floor: %.2f (goal <= 0.5)\n", a / b }'
awk -v p="$peak" -v r="$reply_bytes" \
  'BEGIN { printf "peak memory %.1f MB, reply %.1f MB, ratio %.2f (goal < 3)\n", p / 1048576, r / 1048576, p / r }'
