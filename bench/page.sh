#!/usr/bin/env bash
# The page with 100,000 records in headless Chromium, this checkout's page side by side with
# the page of an earlier commit (KESTRAVA_BENCH_BASE, default e7f8836, laid out with
# `git worktree add` in a temporary folder outside the checkout and removed afterwards):
# first cards cold and warm, a search's time to the next paint, and dragging the scroll bar
# to the end. Needs no server build: the records come from the test suite's mock server.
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
base_commit="${KESTRAVA_BENCH_BASE:-e7f8836}"
base_dir=""
cleanup() { if [ -n "$base_dir" ]; then git -C "$root" worktree remove --force "$base_dir" >/dev/null 2>&1 || true; rm -rf "$base_dir"; fi; }
trap cleanup EXIT
if git -C "$root" rev-parse --verify --quiet "$base_commit^{commit}" >/dev/null; then
  base_dir="$(mktemp -d "${TMPDIR:-/tmp}/kestrava-page-base.XXXXXX")"
  rmdir "$base_dir"
  git -C "$root" worktree add --detach --quiet "$base_dir" "$base_commit"
  export KESTRAVA_BENCH_BASE_FRONTEND="$base_dir/frontend"
else
  echo "page: the earlier commit $base_commit is not in this checkout; measuring this page alone"
fi
node "$root/bench/page_bench.mjs"
