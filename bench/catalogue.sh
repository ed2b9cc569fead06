#!/usr/bin/env bash
# Bulk tag edits and hide/restore on 100,000 records, each beside a floor that makes the same
# row changes with one sqlite3 script in one transaction, measured in this run.
# Goal: each within 3x of its floor.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work"
mkdir -p "$work"
src="$work/catalogue-100k.db"
[ -f "$src" ] || "$build/bench/make_catalogue_bench" "$src" 100000 >/dev/null

now_ns() { date +%s%N; }
floor_db="$work/catalogue-floor.db"
cp "$src" "$floor_db"
floor() {  # name sql
  local t0 t1
  t0=$(now_ns)
  sqlite3 "$floor_db" "BEGIN; $2; COMMIT;"
  t1=$(now_ns)
  echo "$1=$(( (t1 - t0) / 1000000 ))"
}
floors="$(
  floor add_tag_ms "UPDATE videos SET tags = CASE WHEN coalesce(tags, '') = '' THEN 'ベンチ' ELSE tags || ', ベンチ' END"
  floor remove_tag_ms "UPDATE videos SET tags = CASE WHEN tags = 'ベンチ' THEN '' ELSE replace(tags, ', ベンチ', '') END"
  sqlite3 "$floor_db" "UPDATE videos SET tags = CASE WHEN coalesce(tags, '') = '' THEN '改名前/子' ELSE tags || ', 改名前/子' END WHERE id % 2 = 0"
  floor rename_tag_ms "UPDATE videos SET tags = replace(tags, '改名前/', '改名後/') WHERE tags LIKE '%改名前%'"
  floor hide_ms "UPDATE videos SET comment3 = 'ignored', has_thumbnail = 0 WHERE id % 2 = 1"
  floor restore_ms "UPDATE videos SET comment3 = '' WHERE id % 2 = 1"
)"

ours_db="$work/catalogue-ours.db"
cp "$src" "$ours_db"
mkdir -p "$work/catalogue-wd/thumbnails"
stars_floor_db="$work/catalogue-stars-floor.db"
cp "$src" "$stars_floor_db"
ours="$(cd "$work/catalogue-wd" && "$build/bench/catalogue_bench" "$ours_db" "$stars_floor_db")"

for op in add_tag_ms remove_tag_ms rename_tag_ms hide_ms restore_ms; do
  f=$(printf '%s\n' "$floors" | sed -n "s/^$op=//p")
  o=$(printf '%s\n' "$ours" | sed -n "s/^$op=//p")
  awk -v n="${op%_ms}" -v o="$o" -v f="$f" \
    'BEGIN { printf "%-10s kestrava %6d ms   floor %6d ms   ratio %.2f (goal <= 3)\n", n, o, f, (f > 0 ? o / f : 0) }'
done
# Bulk stars beside 100,000 prepared UPDATEs in one transaction, both timed by the program.
o=$(printf '%s\n' "$ours" | sed -n 's/^bulk_stars_ms=//p')
f=$(printf '%s\n' "$ours" | sed -n 's/^bulk_stars_floor_ms=//p')
awk -v o="$o" -v f="$f" 'BEGIN { printf "%-10s kestrava %6d ms   floor %6d ms   ratio %.2f (goal <= 1.2)\n", "bulk_stars", o, f, (f > 0 ? o / f : 0) }'
# A tags batch of every record's text beside 100,000 prepared UPDATEs in one transaction.
o=$(printf '%s\n' "$ours" | sed -n 's/^tags_batch_ms=//p')
f=$(printf '%s\n' "$ours" | sed -n 's/^tags_batch_floor_ms=//p')
awk -v o="$o" -v f="$f" 'BEGIN { printf "%-10s kestrava %6d ms   floor %6d ms   ratio %.2f (goal <= 1.5)\n", "tags_batch", o, f, (f > 0 ? o / f : 0) }'
