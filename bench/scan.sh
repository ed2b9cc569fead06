#!/usr/bin/env bash
# The folder scan over 100,000 empty video files in 2,000 folders, beside its floors:
#   first scan  vs  find's walk with file status  +  sqlite3 inserting the same rows in
#                   transactions of 100 (the scan's commit cadence);
#   rescan      vs  find's walk  +  sqlite3 making one indexed look-up per file;
#   moved scan  (10,000 files moved to other folders) vs the rescan's floor + 10,000 updates.
# The tree and the sqlite3 scripts are made once and kept in bench/work/.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work"
tree="$work/scan-tree"
run="$work/scan-run"
mkdir -p "$work"

. "$here/tree.bash"
make_video_tree "$tree" 40

inserts="$work/scan-inserts.sql"
selects="$work/scan-selects.sql"
if [ ! -f "$inserts" ] || [ ! -f "$selects" ] || [ "$tree.done" -nt "$inserts" ]; then
  stamp='2024-01-01 00:00:00.000000'
  find "$tree" -type f -printf '%f\t%p\t%s\n' | awk -F'\t' -v t="$stamp" '
    NR % 100 == 1 { print "BEGIN;" }
    { printf "INSERT INTO videos (filename, file_path, has_thumbnail, tags, star_count, score, play_count, file_size, duration, added_at, last_accessed, file_mtime, comment1, comment2, comment3) VALUES ('\''%s'\'', '\''%s'\'', 0, '\'''\'', 0, 0, 0, %s.0, 0.0, '\''%s'\'', '\''%s'\'', '\''%s'\'', '\'''\'', '\'''\'', '\'''\'');\n", $1, $2, $3, t, t, t }
    NR % 100 == 0 { print "COMMIT;" }
    END { if (NR % 100 != 0) print "COMMIT;" }' > "$inserts"
  find "$tree" -type f -printf "SELECT id FROM videos WHERE file_path = '%p';\n" > "$selects"
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

rm -rf "$run"
mkdir -p "$run"
# Each timed part starts with nothing left to write back, so that no commit's flush pays for
# the tree or for the part before it.
sync

# The program's own run: first scan and rescan.
"$build/bench/scan_bench" "$tree" "$run/program" > "$run/scan.log" 2> "$run/figures"
first=$(awk '$1 == "first_scan_s" { print $2 }' "$run/figures")
rescan=$(awk '$1 == "rescan_s" { print $2 }' "$run/figures")
records=$(awk '$1 == "records" { print $2 }' "$run/figures")
moved=$(awk '$1 == "moved_scan_s" { print $2 }' "$run/figures")
moving=$(awk '$1 == "moving_files" { print $2 }' "$run/figures")
moves=$(grep -c '移動を検出: ' "$run/scan.log" || true)

# Floor of the first scan, on a table made from the program's own schema.
sqlite3 "$run/program/app.db" .schema > "$run/schema.sql"
sqlite3 "$run/floor.db" < "$run/schema.sql"
sync
t0=$(now); find "$tree" -type f -printf '%s %T@\n' > /dev/null; t1=$(now)
sqlite3 "$run/floor.db" < "$inserts"; t2=$(now)
find_s=$(elapsed "$t0" "$t1")
floor_first=$(elapsed "$t0" "$t2")

# Floor of the rescan: the walk alone plus one look-up per file on the filled catalogue.
sync
t0=$(now); find "$tree" -type f > /dev/null; t1=$(now)
sqlite3 "$run/program/app.db" < "$selects" > /dev/null; t2=$(now)
floor_rescan=$(elapsed "$t0" "$t2")
walk_s=$(elapsed "$t0" "$t1")

# Floor of the moved scan: the rescan's floor plus the same number of single-record updates
# in one transaction (the moves are committed with the scan's last commit).
updates="$run/moved-updates.sql"
awk -v n="$moving" 'BEGIN { print "BEGIN;"; for (i = 1; i <= n; i++) printf "UPDATE videos SET file_path = file_path || '\''~'\'', filename = filename WHERE id = %d;\n", i; print "COMMIT;" }' > "$updates"
sync
t0=$(now); sqlite3 "$run/program/app.db" < "$updates"; t1=$(now)
floor_moved=$(awk -v a="$floor_rescan" -v b="$(elapsed "$t0" "$t1")" 'BEGIN { printf "%.3f", a + b }')

printf 'records registered: %s\n' "$records"
printf 'first scan: %.2f s   floor %.2f s (find %.2f s + inserts)   ratio %s (goal <= 1.5)\n' \
  "$first" "$floor_first" "$find_s" "$(ratio "$first" "$floor_first")"
printf 'rescan:     %.2f s   floor %.2f s (find %.2f s + look-ups)   ratio %s (goal <= 2)\n' \
  "$rescan" "$floor_rescan" "$walk_s" "$(ratio "$rescan" "$floor_rescan")"
printf 'moved scan: %.2f s   floor %.2f s (rescan floor + %s updates)   ratio %s   (%s of %s files seen as moved)\n' \
  "$moved" "$floor_moved" "$moving" "$(ratio "$moved" "$floor_moved")" "$moves" "$moving"
