#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc)
# The pure code the targets reach; store/ is there for the folder-list reader.
srcs=(src/common/*.cpp src/exchange/csv.cpp src/exchange/shift_jis.cpp src/exchange/jis0208_table.cpp
      src/catalogue/tag_list.cpp src/store/*.cpp src/host/body_binder.cpp)
for target in fuzz/fuzz_*.cpp; do
  name=$(basename "$target" .cpp)
  clang++ "${flags[@]}" "$target" "${srcs[@]}" -lsqlite3 -o "$out/$name"
  mkdir -p "$out/corpus-$name"
  echo "== $name (${seconds}s)"
  "$out/$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$out/corpus-$name" 2>&1 | tail -3
done
