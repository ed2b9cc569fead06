#!/usr/bin/env bash
# Browser tests: Debian's chromium driven by playwright-core under node --test.
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e" 2>/dev/null || { echo "no browser tests"; exit 0; }
[ -f package.json ] || { echo "no browser tests"; exit 0; }
if [ ! -d node_modules/playwright-core ]; then
  npm install --no-audit --no-fund --silent
fi
node --test --test-concurrency=1 ./*.test.mjs
