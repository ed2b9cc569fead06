#!/usr/bin/env bash
# The include check can fail: run on a copy of src/ it passes, and each include planted below
# (one at a time, into a fresh copy) makes it fail and name the file it was planted in.
# Usage: tests/checks/layer_plants_test.sh SRC_DIR RULE...   (the rules as check_layers.sh takes them)
set -uo pipefail
src="${1:?source directory}"
shift
check="$(dirname "$0")/../check_layers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# file of src/ | the line planted at its top
plants=(
  'host/router.cpp|#include "catalogue/listing.h"'
  'host/http_host.h|#include "thumbnailer/thumbnail_set.h"'
  'common/text_rules.cpp|#include "platform/process.h"'
  'store/database.cpp|#include "tasks/task_status.h"'
  'catalogue/listing.cpp|#include <boost/asio.hpp>'
  'store/database.cpp|#include <libavformat/avformat.h>'
  'catalogue/listing.cpp|#include <opencv2/core.hpp>'
  'exchange/export.cpp|#include <jpeglib.h>'
  'tasks/task_frame.cpp|#include "sqlite3.h"'
  'platform/process_posix.cpp|#include <windows.h>'
  'host/replies.cpp|#include <httplib.h>'
)

fresh_copy() {
  rm -rf "$scratch/src"
  cp -r "$src" "$scratch/src"
}

fresh_copy
if ! out="$("$check" "$scratch/src" "$@" 2>&1)"; then
  echo "the check fails on the untouched copy, so no plant can show anything:"
  echo "$out"
  exit 1
fi

for plant in "${plants[@]}"; do
  file="${plant%%|*}"
  line="${plant#*|}"
  fresh_copy
  if [ ! -f "$scratch/src/$file" ]; then
    echo "no $file to plant into"
    failures=$((failures + 1))
    continue
  fi
  { echo "$line"; cat "$src/$file"; } >"$scratch/src/$file"
  if out="$("$check" "$scratch/src" "$@" 2>&1)"; then
    echo "passed with $line planted in $file"
    failures=$((failures + 1))
  elif ! grep -q "^$file: " <<<"$out"; then
    echo "failed with $line planted in $file, but did not name the file:"
    echo "$out"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "layer plants: each of ${#plants[@]} planted includes fails the check"
exit $((failures > 0))
