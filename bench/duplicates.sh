#!/usr/bin/env bash
# The duplicate finder on 100,000 hashed videos (goal: the query within 2 s), and the hash
# pass over stored frame sets, as a rate measured on 400 sets through the hash task and given for 100,000.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work"
mkdir -p "$work"
src="$work/catalogue-100k.db"
[ -f "$src" ] || "$build/bench/make_catalogue_bench" "$src" 100000 >/dev/null
db="$work/duplicates.db"
cp "$src" "$db"
rm -rf "$work/duplicates-wd" && mkdir -p "$work/duplicates-wd/thumbnails"
out="$(cd "$work/duplicates-wd" && "$build/bench/duplicates_bench" "$db")"
get() { printf '%s\n' "$out" | sed -n "s/^$1=//p"; }
printf 'duplicates query over %s videos: %s ms, %s groups (goal <= 2000 ms)\n' "$(get records)" "$(get query_ms)" "$(get groups)"
printf 'hash pass: %s ms a stored set, %s s for 100,000 sets\n' "$(get hash_set_ms)" "$(get hash_pass_100k_s)"
