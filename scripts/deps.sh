#!/usr/bin/env bash
# Installs the Debian packages Kestrava needs that this machine lacks.
# Usage: scripts/deps.sh [build|test|bench|windows]   (each level includes the ones before it)
set -euo pipefail
level="${1:-build}"

build_pkgs=(g++ cmake ninja-build pkg-config make
  libboost1.74-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libjpeg62-turbo-dev
  xdg-utils zenity)
test_pkgs=(libgtest-dev ffmpeg sqlite3 chromium fonts-noto-cjk nodejs npm clang curl dpkg-dev xdg-user-dirs)
bench_pkgs=(wrk ffmpegthumbnailer time linux-perf)
# The cross build: MinGW-w64, zlib for MinGW, the tools Debian's source packages need to build
# (the SQLite amalgamation needs tcl, libjpeg-turbo and dav1d need nasm, dav1d meson), Wine to
# run the tests, Python to pack the zip (its entry names flagged UTF-8), NSIS for the installer,
# the tools that make the program's icon from its SVG (rsvg-convert, icotool), and the Japanese
# locale for the tests under code page 932.
windows_pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  dpkg-dev tcl nasm meson python3 nsis locales wine wine64 libboost1.74-dev libgtest-dev ffmpeg
  librsvg2-bin icoutils)
deb_pkgs=(dpkg-dev)

wanted=("${build_pkgs[@]}")
case "$level" in
  build) ;;
  test) wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  windows) wanted+=("${windows_pkgs[@]}") ;;
  deb) wanted+=("${deb_pkgs[@]}") ;;
  *) echo "deps.sh: unknown level '$level' (build, test, bench, windows, deb)" >&2; exit 2 ;;
esac

# The Windows prefix is built from Debian's source packages: apt needs deb-src entries. When
# none is enabled, one file of deb-src entries is derived from the enabled deb entries.
needs_deb_src() {
  [ "$level" = windows ] || return 1
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 1
  return 0
}
derived_deb_src() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: keep those of type deb, make them deb-src.
    awk 'BEGIN { RS=""; ORS="\n\n" } /(^|\n)Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f"
  done
}

# Wine takes its code page from the locale: the cp932 test run needs ja_JP.UTF-8 generated.
needs_ja_locale() {
  [ "$level" = windows ] || return 1
  locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$' && return 1
  return 0
}

# The check comes first and is quiet: one read of dpkg's status (dpkg-query takes no lock),
# and nothing is printed or called when every package is there, so that `make build` never
# waits on apt or dpkg.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { printf "%s ", $1 }') " || true
missing=()
for p in "${wanted[@]}"; do
  # A tool that is already on PATH from elsewhere (node from another source, say) counts as present.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
    g++) command -v g++ >/dev/null 2>&1 && continue ;;
    cmake) command -v cmake >/dev/null 2>&1 && continue ;;
    make) command -v make >/dev/null 2>&1 && continue ;;
  esac
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
src_missing=0
needs_deb_src && src_missing=1
locale_missing=0
needs_ja_locale && locale_missing=1
[ ${#missing[@]} -eq 0 ] && [ $src_missing -eq 0 ] && [ $locale_missing -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Kestrava needs these Debian packages: ${missing[*]}" >&2
  echo "Run 'make deps' as root, or install sudo, or install them yourself with apt-get." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ $src_missing -eq 1 ]; then
  echo "Adding deb-src entries (derived from the enabled deb entries) for the Windows libraries"
  derived_deb_src | "${sudo[@]}" tee /etc/apt/sources.list.d/kestrava-deb-src.sources >/dev/null
  [ ${#missing[@]} -eq 0 ] && "${sudo[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ $locale_missing -eq 1 ]; then
  echo "Generating the locale ja_JP.UTF-8"
  "${sudo[@]}" sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
fi
