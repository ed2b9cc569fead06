#!/usr/bin/env bash
# Runs Kestrava's API tests and the Japanese-path cases against the Windows build under Wine:
# the Linux test programs start `wine kestrava.exe` (the harness's KESTRAVA_BINARY and
# KESTRAVA_LAUNCHER), in a fresh Wine prefix under the build folder.
# Cases that need what Wine lacks are skipped by name, each with its reason printed.
# Usage: scripts/test-windows.sh     (after make windows and make build: make test-windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$(cd "${BUILD:-build}" && pwd)"

# The program without frontend/ beside it (so that each test's own page is the one served),
# with the FFmpeg DLLs it needs.
bin="$build/windows/test-bin"
rm -rf "$bin"
mkdir -p "$bin"
cp "$build/windows/stage/kestrava/kestrava.exe" "$build/windows/stage/kestrava/"*.dll "$bin/"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no offer to install Mono or Gecko
export WINEARCH=win64
# UTF-8 file names on the Unix side; Wine's ANSI code page is then the Western one (1252), so
# a Japanese name that goes through it is caught.
export LANG=C.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY
[ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
started=$SECONDS
# One Wine server for all tests, outside the tests' process groups (each test kills its own).
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1
echo "test-windows: Wine prefix ready in $((SECONDS - started)) s"

# name: reason
skips=(
  "LifetimeApi.RestartWritesTheScriptEndsAndStartsTheStartPathAgain: the script runs under Windows Script Host, and Wine's lacks WScript.Sleep; nor does it read a UTF-16LE script, the form a start path beyond ASCII needs; the script is judged by its bytes in JapanesePaths.TheRestartScriptOfAProgramInAnyFolderReadsBackAsItsStartPath"
  "Instance.AHolderIsWaitedForBrieflyAndTheCatalogueIsNeverOpenedMeanwhile: the test holds the lock with a POSIX lock of its own, and Wine keeps a Windows program's file locks in its own server, apart from those; the hand-over between two programs runs in Instance.ASecondStartInTheSameFolderHandsOverToTheFirstAndNeverOpensTheCatalogue"
  "PlaybackApi.EachPathIsOneArgumentOfOneCall: opening files goes through the shell's file associations, which a bare Wine prefix does not have"
  "PlaybackApi.ThePlayerHoldsNoDescriptorOfTheServer: it records the player's descriptors through a POSIX fake on PATH; on Windows the player is the shell's file association, and CreateProcessW starts every child without inherited handles"
  "PlaybackApi.AnOpenerWaitingForItsPlayerHoldsNoLaterPlaylist: its held opener is a POSIX fake on PATH; on Windows the playlist opens through the shell's file association, which a bare Wine prefix does not have (the lock rule itself is tested in the unit tests)"
)
filter="-"
for s in "${skips[@]}"; do
  name="${s%%:*}"
  echo "test-windows: SKIPPED $name — ${s#*: }"
  filter+="$name:"
done
# A gtest filter of one's own (to run a skipped case and see it fail, say).
filter="${TEST_WINDOWS_FILTER:-$filter}"

export KESTRAVA_BINARY="$bin/kestrava.exe"
export KESTRAVA_LAUNCHER="$(command -v wine)"
status=0
for program in test_api test_windows; do
  echo "test-windows: $program against kestrava.exe"
  "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1 || status=1
done
echo "test-windows: done in $((SECONDS - started)) s"
exit $status
