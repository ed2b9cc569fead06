#!/usr/bin/env bash
# Cross-builds Kestrava for Windows x86-64 and packs dist/kestrava-windows-x64.zip:
# kestrava.exe (C and C++ runtimes linked in), the FFmpeg DLLs beside it with their licence
# texts, the other libraries' licences, frontend/ and a short read-me in Japanese.
# Usage: scripts/windows-build.sh        (make windows; the libraries: scripts/windows-prefix.sh)
#   BUILD  the build folder (default build); the Windows build goes to $BUILD/windows
#   JOBS   parallel jobs for Kestrava itself
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD:-build}/windows"
jobs="${JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32

prefix="$(scripts/windows-prefix.sh)"
echo "windows: libraries from $prefix"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DKESTRAVA_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

stage="$build/stage/kestrava"
rm -rf "$build/stage"
mkdir -p "$stage/licenses"
"$triple-strip" -o "$stage/kestrava.exe" "$build/kestrava.exe"
cp "$prefix"/bin/*.dll "$stage/"
cp -r frontend "$stage/frontend"

# Licence texts: FFmpeg's (LGPL, shipped as DLLs so it can be replaced) and those of the
# libraries linked into kestrava.exe.
copyright() { # <name> <file>: a Debian copyright file, or a licence text from the source package
  cp "$2" "$stage/licenses/$1.txt"
}
cp "$prefix/share/licenses/ffmpeg/COPYING.LGPLv2.1" "$stage/licenses/FFmpeg-COPYING.LGPLv2.1.txt"
cp "$prefix/share/licenses/ffmpeg/LICENSE.md" "$stage/licenses/FFmpeg-LICENSE.md"
for f in "$prefix"/share/licenses/*.copyright; do
  copyright "$(basename "$f" .copyright)" "$f"
done

# The read-me: Windows line ends, UTF-8 with a byte-order mark so that every Notepad reads it.
printf '\xef\xbb\xbf' > "$stage/お読みください.txt"
sed 's/$/\r/' packaging/windows/readme-ja.txt >> "$stage/お読みください.txt"

mkdir -p dist
rm -f dist/kestrava-windows-x64.zip
# Python's zipfile marks every entry name that is not ASCII as UTF-8 (general purpose flag
# bit 11), which Explorer needs to read the read-me's Japanese name; Info-ZIP's zip does not.
python3 scripts/pack-zip.py "$build/stage" kestrava "$root/dist/kestrava-windows-x64.zip"
echo "windows: dist/kestrava-windows-x64.zip ($(du -k dist/kestrava-windows-x64.zip | cut -f1) KiB;" \
  "kestrava.exe $(du -k "$stage/kestrava.exe" | cut -f1) KiB)"
