#!/usr/bin/env bash
# Installs the Debian packages Kestrava needs that this machine lacks.
# Usage: scripts/deps.sh [build|test|bench|windows]   (each level includes the ones before it)
set -euo pipefail
level="${1:-build}"

build_pkgs=(g++ cmake ninja-build pkg-config make
  libboost1.74-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  xdg-utils zenity)
test_pkgs=(libgtest-dev ffmpeg sqlite3 chromium fonts-noto-cjk nodejs npm clang)
bench_pkgs=(wrk ffmpegthumbnailer time)
windows_pkgs=(g++-mingw-w64-x86-64-posix)

wanted=("${build_pkgs[@]}")
case "$level" in
  build) ;;
  test) wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  windows) wanted+=("${windows_pkgs[@]}") ;;
  *) echo "deps.sh: unknown level '$level' (build, test, bench, windows)" >&2; exit 2 ;;
esac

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
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Kestrava needs these Debian packages: ${missing[*]}" >&2
  echo "Run 'make deps' as root, or install sudo, or install them yourself with apt-get." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
