#!/usr/bin/env bash
# Packs the Linux build into a Debian package: /usr/bin/kestrava (a launcher that starts the
# program in ${XDG_DATA_HOME:-~/.local/share}/kestrava), the program in /usr/lib/kestrava with
# its frontend/ and its decode module (kestrava-video.so, loaded when a video is first read)
# beside it (frontend/ a link to /usr/share/kestrava/frontend), a desktop entry and an icon.
# Depends on the Debian packages of the libraries the program and its module are linked against.
# Usage: scripts/make-deb.sh [output folder]     (after make build: make deb; default dist/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD:-build}"
out="${1:-dist}"
binary="$build/kestrava"
module="$build/kestrava-video.so"
[ -x "$binary" ] || { echo "make-deb: $binary is missing (make build)" >&2; exit 1; }
[ -f "$module" ] || { echo "make-deb: $module is missing (make build)" >&2; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "make-deb: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch="$(dpkg --print-architecture)"

# The packages of the shared libraries the program and its module themselves name (each
# brings its own dependencies), and the desktop programs it runs.
packages_named_by() {
  local needed
  needed="$(objdump -p "$1" | awk '/NEEDED/ { print $2 }')"
  ldd "$1" | awk '/=> \// { print $1, $3 }' | while read -r name lib; do
    grep -qxF "$name" <<<"$needed" || continue
    dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "$lib" 2>/dev/null || true
  done
}
depends="$({ packages_named_by "$binary"; packages_named_by "$module"; } | cut -d: -f1 | sort -u | paste -sd, | sed 's/,/, /g')"
depends="$depends, xdg-utils, zenity | kdialog"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
chmod 0755 "$stage"
install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/kestrava" "$stage/usr/share/kestrava" \
  "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/scalable/apps" "$stage/usr/share/doc/kestrava"
install -m 0755 -s "$binary" "$stage/usr/lib/kestrava/kestrava"
install -m 0644 -s "$module" "$stage/usr/lib/kestrava/kestrava-video.so"
install -m 0755 packaging/linux/kestrava-launcher.sh "$stage/usr/bin/kestrava"
cp -r frontend "$stage/usr/share/kestrava/frontend"
ln -s ../../share/kestrava/frontend "$stage/usr/lib/kestrava/frontend"
install -m 0644 packaging/linux/kestrava.desktop "$stage/usr/share/applications/kestrava.desktop"
install -m 0644 packaging/linux/kestrava.svg "$stage/usr/share/icons/hicolor/scalable/apps/kestrava.svg"
find "$stage/usr/share/kestrava" -type d -exec chmod 0755 {} + && find "$stage/usr/share/kestrava" -type f -exec chmod 0644 {} +
printf 'Kestrava, a catalogue of video files served to the browser.\n' > "$stage/usr/share/doc/kestrava/README"

cat > "$stage/DEBIAN/control" <<CONTROL
Package: kestrava
Version: $version
Architecture: $arch
Maintainer: Kestrava developers <kestrava@localhost>
Depends: $depends
Section: video
Priority: optional
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Description: catalogue of video files in the browser
 Kestrava keeps a catalogue of the video files in chosen folders, with
 thumbnails, tags and ratings, and shows it as a page in the browser,
 served from this computer only.
CONTROL

mkdir -p "$out"
deb="$out/kestrava_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
