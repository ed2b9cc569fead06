#!/usr/bin/env bash
# Builds dist/kestrava-setup-x64.exe, the per-user installer, with Debian's NSIS from the
# staged Windows build (the same files as the zip).
# Usage: scripts/windows-installer.sh     (after scripts/windows-build.sh: make installer)
#   BUILD  the build folder (default build); the staged files are in $BUILD/windows/stage
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD:-build}/windows"
stage="$build/stage/kestrava"
[ -f "$stage/kestrava.exe" ] && [ -f "$build/kestrava.ico" ] ||
  { echo "installer: no $stage/kestrava.exe or $build/kestrava.ico (make windows first)" >&2; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "installer: no project version in $build/CMakeCache.txt" >&2; exit 1; }

mkdir -p dist
out="$root/dist/kestrava-setup-x64.exe"
rm -f "$out"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$(cd "$stage" && pwd)" -DVERSION="$version" \
  -DSIZE_KB="$(du -sk "$stage" | cut -f1)" -DICON="$(cd "$build" && pwd)/kestrava.ico" -DOUTFILE="$out" \
  packaging/windows/kestrava.nsi
echo "installer: dist/kestrava-setup-x64.exe ($(du -k "$out" | cut -f1) KiB)"
