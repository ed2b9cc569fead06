#!/usr/bin/env bash
# The Debian package, installed by unpacking it into a scratch root: its launcher, started
# from an unrelated folder, makes the catalogue in ${XDG_DATA_HOME:-~/.local/share}/kestrava
# and serves the page; a second start finds that catalogue.
# Usage: tests/packaging/deb_install_test.sh <source dir> <build dir>
set -euo pipefail
src="$1"
build="$2"
scratch="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$scratch/out.txt" ] && cat "$scratch/out.txt" "$scratch/err.txt" >&2; exit 1; }

deb="$(BUILD="$build" "$src/scripts/make-deb.sh" "$scratch/dist")"
dpkg-deb --field "$deb" Depends | grep -q 'libopencv-core' || fail "Depends lacks the OpenCV package: $(dpkg-deb --field "$deb" Depends)"
# FFmpeg's libraries are named by the decode module alone, which the package must depend on too.
dpkg-deb --field "$deb" Depends | grep -q 'libavcodec' || fail "Depends lacks FFmpeg's package: $(dpkg-deb --field "$deb" Depends)"
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/kestrava usr/lib/kestrava/kestrava usr/lib/kestrava/kestrava-video.so usr/share/kestrava/frontend/index.html \
    usr/share/applications/kestrava.desktop usr/share/icons/hicolor/scalable/apps/kestrava.svg; do
  [ -e "$scratch/root/$f" ] || fail "the package lacks /$f"
done

# A browser that records what it is given; HOME of its own; started from an unrelated folder.
mkdir -p "$scratch/fake" "$scratch/home" "$scratch/elsewhere"
printf '#!/bin/sh\nexit 0\n' > "$scratch/fake/xdg-open"
chmod +x "$scratch/fake/xdg-open"

start() {
  (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home" PATH="$scratch/fake:$PATH" \
    "$scratch/root/usr/bin/kestrava" > "$scratch/out.txt" 2> "$scratch/err.txt" & echo $! > "$scratch/pid")
  pid="$(cat "$scratch/pid")"
  for _ in $(seq 200); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$scratch/out.txt" || true)"
    [ -n "$url" ] && return 0
    sleep 0.05
  done
  fail "no address printed"
}

start
page="$(curl -fsS "$url/")" || fail "GET / failed"
grep -q '<html' <<<"$page" || fail "GET / gave no page"
curl -fsS -o /dev/null "$url/static/static/app.js" || fail "GET /static/static/app.js failed"
data="$scratch/home/.local/share/kestrava"
[ -f "$data/app.db" ] || fail "no catalogue in $data"
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "files were made in the folder it was started from"
curl -fsS -X POST -H 'Content-Type: application/json' -d '{"video_dir":"/nowhere/kept","thumb_size":320}' \
  "$url/api/settings" > /dev/null || fail "saving settings failed"
kill "$pid"
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done

start
curl -fsS "$url/api/settings" | grep -q '/nowhere/kept' || fail "the second start did not find the catalogue"

# The decode module is found beside the installed program: a thumbnail run reads the one
# file (no video) through it and ends as ever.
wait_for_log() {
  for _ in $(seq 400); do
    curl -fsS "$url/api/logs" | grep -qF "$1" && return 0
    sleep 0.05
  done
  fail "no log line \"$1\": $(curl -fsS "$url/api/logs")"
}
mkdir -p "$scratch/videos"
head -c 4096 /dev/zero > "$scratch/videos/x.mp4"
curl -fsS -X POST -H 'Content-Type: application/json' -d "{\"video_dir\":\"$scratch/videos\",\"thumb_size\":160}" \
  "$url/api/settings" > /dev/null || fail "saving settings failed"
curl -fsS -o /dev/null "$url/api/start-scan" || fail "the scan did not start"
wait_for_log "スキャン終了"
curl -fsS -o /dev/null "$url/api/start-thumbnails" || fail "the thumbnails did not start"
wait_for_log "サムネイル生成処理を終了しました"
! curl -fsS "$url/api/logs" | grep -q 'モジュール' || fail "the decode module was not loaded: $(curl -fsS "$url/api/logs")"
echo "deb package: installed program serves the page from any folder"
