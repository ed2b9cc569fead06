#!/usr/bin/env bash
# Makes the Windows icon of Kestrava from its SVG: one image per size Windows asks for
# (16 to 256 px); the two largest are kept as PNG inside the .ico, as Windows reads them,
# which keeps them small.
# Usage: scripts/make-icon.sh <icon.svg> <out.ico>     (called by the Windows build)
set -euo pipefail
svg="${1:?usage: make-icon.sh <icon.svg> <out.ico>}"
out="${2:?usage: make-icon.sh <icon.svg> <out.ico>}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 24 32 48 64; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
  images+=("$work/$size.png")
done
for size in 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
  images+=("--raw=$work/$size.png")
done
icotool -c -o "$out.part" "${images[@]}"
mv "$out.part" "$out"
