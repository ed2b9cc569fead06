#!/usr/bin/env bash
# Runs every benchmark script bench/*.sh with the build directory as its argument.
# Each prints its own figures and ratios to its floor, measured side by side in one run.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
for b in "$here"/*.sh; do
  [ "$(basename "$b")" = run.sh ] && continue
  echo "== $(basename "$b" .sh)"
  bash "$b" "$build"
done
