#!/usr/bin/env bash
# Runs Kestrava's API tests and the Windows cases against the Windows build under Wine: the
# Linux test programs start `wine kestrava.exe` (the harness's KESTRAVA_BINARY and
# KESTRAVA_LAUNCHER), then the installer is installed and uninstalled silently. All of it runs
# twice, each time in a fresh Wine prefix under the build folder: under the Western code page
# (1252) and under the Japanese one (932) that Japanese Windows users have.
# Cases that need what Wine lacks are skipped by name, each with its reason printed.
# Usage: scripts/test-windows.sh     (after make installer and make build: make test-windows)
#   TEST_WINDOWS_CODE_PAGES  the code pages to run under (default "1252 932")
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

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no offer to install Mono or Gecko
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
export KESTRAVA_BINARY="$bin/kestrava.exe"
export KESTRAVA_LAUNCHER="$(command -v wine)"

# A probe of the code page a program gets, built beside the test copy of the program.
x86_64-w64-mingw32-gcc-posix -O2 -o "$bin/code_page_probe.exe" tests/windows/code_page_probe.c

# name: reason
skips=(
  "LifetimeApi.RestartWritesTheScriptEndsAndStartsTheStartPathAgain: the script runs under Windows Script Host, and Wine's lacks WScript.Sleep; its bytes are checked by JapanesePaths.TheRestartScriptOfAProgramInAJapaneseFolderHoldsItsPathAsUtf8"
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

# Wine takes its code pages from the locale of the Unix side: a UTF-8 locale whose language is
# English gives 1252 (so a Japanese name that goes through the ANSI code page is caught), the
# Japanese one gives 932.
locale_of() {
  case "$1" in
    1252) echo C.UTF-8 ;;
    932) echo ja_JP.UTF-8 ;;
    *) echo "test-windows: no locale for code page $1" >&2; return 1 ;;
  esac
}

run_under() {  # <code page>: one whole run in a fresh prefix; its status
  local cp="$1" status=0 started=$SECONDS
  export WINEPREFIX="$build/wine-prefix-$cp"
  export LANG
  LANG="$(locale_of "$cp")"
  export LC_ALL=
  [ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # One Wine server for all tests, outside the tests' process groups (each test kills its own).
  wineserver -p >/dev/null 2>&1
  wineboot --init >/dev/null 2>&1
  echo "test-windows[$cp]: Wine prefix ready in $((SECONDS - started)) s (LANG=$LANG)"

  local probe
  probe="$(wine "$bin/code_page_probe.exe" 2>/dev/null | tr -d '\r')"
  if [ "${probe%% *}" = "acp=$cp" ]; then
    echo "test-windows[$cp]: ok   GetACP = $cp ($probe)"
  else
    echo "test-windows[$cp]: FAIL GetACP: expected $cp, the program got '$probe'"
    status=1
  fi
  local program
  for program in test_api test_windows; do
    echo "test-windows[$cp]: $program against kestrava.exe"
    "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1 || status=1
  done
  echo "test-windows[$cp]: the installer, silently"
  tests/windows/installer_test.sh "$root/dist/kestrava-setup-x64.exe" || status=1
  wineserver -k >/dev/null 2>&1 || true
  echo "test-windows[$cp]: done in $((SECONDS - started)) s"
  return $status
}

trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
started=$SECONDS
status=0
for cp in ${TEST_WINDOWS_CODE_PAGES:-1252 932}; do
  run_under "$cp" || status=1
done
echo "test-windows: done in $((SECONDS - started)) s"
exit $status
