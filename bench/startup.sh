#!/usr/bin/env bash
# Start to the address line with a 100,000-record catalogue, beside its floor: a program that
# loads the same shared libraries and prints a line at once (the dynamic loader's share).
# Median of 21 runs each, alternating; a new backup is made at the first start only.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/catalogue" "$work/floor"
"$build/bench/make_catalogue_bench" "$work/catalogue/app.db" 100000 >/dev/null
# The first start backs the new catalogue up; the timed ones find it unchanged.
"$build/bench/startup_bench" "$work/catalogue" 1 "$build/kestrava" >/dev/null
sleep 1

runs=21
value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
program="$("$build/bench/startup_bench" "$work/catalogue" "$runs" "$build/kestrava")"
floor="$("$build/bench/startup_bench" "$work/floor" "$runs" "$build/bench/startup_floor")"
p=$(value "$program" median_ms)
f=$(value "$floor" median_ms)
printf 'start to the address line: %6.1f ms (best %.1f)   floor (same libraries, one line): %6.1f ms   ratio %.2fx\n' \
  "$p" "$(value "$program" best_ms)" "$f" "$(awk -v a="$p" -v b="$f" 'BEGIN { print a / b }')"
printf "the program's own start-up beyond the loader: %.1f ms (goal <= 30 ms in all)\n" \
  "$(awk -v a="$p" -v b="$f" 'BEGIN { print a - b }')"
