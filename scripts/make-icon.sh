#!/usr/bin/env bash
# Makes the Windows icon of Kestrava from its SVG: one image per size Windows asks for
# (16 to 256 px), the 256 px one kept as PNG inside the .ico as Windows expects it.
# Usage: scripts/make-icon.sh <icon.svg> <out.ico>     (called by the Windows build)
set -euo pipefail
svg="${1:?usage: make-icon.sh <icon.svg> <out.ico>}"
out="${2:?usage: make-icon.sh <icon.svg> <out.ico>}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 24 32 48 64 128; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
  images+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$work/256.png" "$svg"
icotool -c -o "$out.part" "${images[@]}" --raw="$work/256.png"
mv "$out.part" "$out"
