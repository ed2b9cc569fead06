#!/usr/bin/env bash
# Browser tests: Debian's chromium driven by playwright-core under node --test, against the
# real server started by each test file in a temporary working directory.
# Usage: scripts/e2e.sh [build-dir]   (default: build; KESTRAVA_BIN names the server directly)
# KESTRAVA_E2E_TARGET=mock runs the same tests against tests/e2e/mock_server.mjs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
e2e="$root/tests/e2e"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

[ -f "$e2e/package.json" ] || { echo "e2e: no browser tests"; exit 0; }

if [ "${KESTRAVA_E2E_TARGET:-}" != "mock" ]; then
  export KESTRAVA_BIN="${KESTRAVA_BIN:-$build/kestrava}"
  if [ ! -x "$KESTRAVA_BIN" ]; then
    echo "e2e: skipped, the server $KESTRAVA_BIN has not been built yet"
    exit 0
  fi
fi

for tool in node npm ffmpeg; do
  command -v "$tool" >/dev/null 2>&1 || { echo "e2e: '$tool' is missing (run 'make deps')" >&2; exit 1; }
done
if ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1; then
  echo "e2e: chromium was not found on PATH; install the Debian package 'chromium' (make deps)" >&2
  exit 1
fi

cd "$e2e"
# Installed again whenever the lock file is newer than what was installed from it, so that a
# tool added to package.json (axe-core beside playwright-core) arrives in an existing checkout.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
mkdir -p output
exec node --test --test-concurrency=1 --test-timeout=120000 ./*.test.mjs
