#!/usr/bin/env bash
# The page with 100,000 records in headless Chromium: time to the first cards and the longest
# frame while scrolling to the end, each with its ratio to its floor. Needs no server build:
# the records come from the test suite's mock server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v node >/dev/null 2>&1 || { echo "page: node is missing (make deps)" >&2; exit 1; }
if ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1; then
  echo "page: chromium was not found on PATH (make deps)" >&2
  exit 1
fi
if [ ! -f "$root/tests/e2e/node_modules/playwright-core/package.json" ]; then
  (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$root/bench/page_bench.mjs"
