#!/usr/bin/env bash
# CSV export and import of a 100,000-record catalogue beside their floors: sqlite3 writing
# the same columns as CSV, and sqlite3 applying the same 100,000 updates in one transaction.
# Usage: bench/exchange.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
count=100000
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -x "$build/bench/make_catalogue_bench" ]; then
  "$build/bench/make_catalogue_bench" "$work/catalogue.db" "$count" >/dev/null
else
  "$build/bench/exchange_bench" make "$work/catalogue.db" "$count"
fi

figures="$("$build/bench/exchange_bench" run "$work/catalogue.db" "$work/run")"
value() { printf '%s\n' "$figures" | sed -n "s/^$1=//p"; }

now_ms() { date +%s%N | awk '{ printf "%.3f", $1 / 1e6 }'; }
# The best wall time in ms of three runs of the function $2, each after $1 (not timed).
best_of_3() {
  local best="" t0 t1 ms
  for _ in 1 2 3; do
    "$1"
    t0=$(now_ms); "$2"; t1=$(now_ms)
    ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
    if [ -z "$best" ] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
  done
  echo "$best"
}

fresh_floor() { cp "$work/catalogue.db" "$work/floor.db"; }
floor_export() {
  sqlite3 -csv -header "$work/floor.db" \
    "SELECT id AS ID, filename AS Filename, file_path AS \"File Path\", tags AS Tags, star_count AS \"Star Count\" FROM videos ORDER BY id" \
    >"$work/floor.csv"
}
floor_import() { sqlite3 "$work/floor.db" <"$work/run/updates.sql"; }

export_floor=$(best_of_3 fresh_floor floor_export)
import_floor=$(best_of_3 fresh_floor floor_import)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'catalogue: %d records; reply of the import: %s\n' "$count" "$(value import_reply)"
printf 'export:           %8.1f ms   floor (sqlite3 -csv)        %8.1f ms   ratio %sx (goal <= 1x)\n' \
  "$(value export_ms)" "$export_floor" "$(ratio "$(value export_ms)" "$export_floor")"
printf 'import (edited):  %8.1f ms   floor (sqlite3, 1 txn)      %8.1f ms   ratio %sx (goal <= 1x)\n' \
  "$(value import_ms)" "$import_floor" "$(ratio "$(value import_ms)" "$import_floor")"
printf 'import (as exported, no change): %.1f ms\n' "$(value roundtrip_ms)"
