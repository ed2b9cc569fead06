#!/usr/bin/env bash
# Checks kestrava.exe's subsystem and resources, then under Wine times its start, runs
# Kestrava's API tests and the Windows cases against it (the Linux test programs start `wine
# kestrava.exe`: the harness's KESTRAVA_BINARY and KESTRAVA_LAUNCHER), and installs and
# uninstalls the installer silently. The Wine part runs twice, each time in a fresh Wine prefix
# under the build folder: under the Western code page (1252) and under the Japanese one (932)
# that Japanese Windows users have.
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
# No message box for a start that fails on purpose (there is no display either).
export KESTRAVA_NO_MESSAGE_BOX=1

# A probe of the code page a program gets, built beside the test copy of the program.
x86_64-w64-mingw32-gcc-posix -O2 -o "$bin/code_page_probe.exe" tests/windows/code_page_probe.c

# name: reason
skips=(
  "LifetimeApi.RestartWritesTheScriptEndsAndStartsTheStartPathAgain: the script runs under Windows Script Host, and Wine's lacks WScript.Sleep; nor does it read a UTF-16LE script, the form a start path beyond ASCII needs; the script is judged by its bytes in JapanesePaths.TheRestartScriptOfAProgramInAnyFolderReadsBackAsItsStartPath"
  "Instance.AHolderIsWaitedForBrieflyAndTheCatalogueIsNeverOpenedMeanwhile: the test holds the lock with a POSIX lock of its own, and Wine keeps a Windows program's file locks in its own server, apart from those; the hand-over between two programs runs in Instance.ASecondStartInTheSameFolderHandsOverToTheFirstAndNeverOpensTheCatalogue"
  "Instance.ThePortOfTheLastRunIsTakenAgainUnlessBusy: Wine binds a Windows program's socket the Unix way without address reuse, so the connections a killed program leaves waiting (TIME_WAIT) keep its port from the next start for a while; the lock's release after a kill runs in Instance.AKilledProgramLeavesNothingStale"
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

# The exe itself: a GUI program (no console window) with its icon, version information and
# manifest in its resources.
exe="$KESTRAVA_BINARY"
exe_fault() { echo "test-windows: FAILED kestrava.exe: $1"; status=1; }
status=0
headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || exe_fault "not a GUI-subsystem program"
resources="$(wrestool -l "$exe")"
for kind in type=icon type=group_icon type=version '--type=24 --name=1'; do
  grep -q -- "$kind" <<<"$resources" || exe_fault "no resource $kind"
done
manifest="$(wrestool -x --raw --type=24 --name=1 "$exe")"
for setting in '<longPathAware[^>]*>true<' '<activeCodePage[^>]*>UTF-8<' 'PerMonitorV2' \
  '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a'; do
  grep -q -- "$setting" <<<"$manifest" || exe_fault "the manifest lacks $setting"
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
version_info="$(wrestool -x --raw --type=16 "$exe" | tr -d '\0')"
grep -a -q "ProductNameKestrava.*ProductVersion$version" <<<"$version_info" ||
  exe_fault "the version information lacks ProductVersion $version"
echo "test-windows: kestrava.exe: $(grep '^Subsystem' <<<"$headers" | tr -s '\t ' ' ')," \
  "resources: icon, version $version, manifest"

# Start to the address line, the Linux build and kestrava.exe under Wine side by side (a
# figure, not a test), each started in an empty folder with its standard output a pipe: the
# first line read from it must be the address alone.
first_line() { # <program> [args]: "{milliseconds} {first line}"
  local dir pid t0 t1 line=""
  dir="$(mktemp -d)"
  mkfifo "$dir/out"
  t0=$(date +%s%N)
  (cd "$dir" && exec "$@" >"$dir/out" 2>/dev/null </dev/null) &
  pid=$!
  IFS= read -r -t 20 line <"$dir/out" || true
  t1=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
  echo "$(((t1 - t0) / 1000000)) ${line%$'\r'}"
}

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
  local linux wine run
  linux="$(first_line "$build/kestrava")"
  wine="$(first_line wine "$exe")"
  for run in "$linux" "$wine"; do
    [[ "${run#* }" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] ||
      { echo "test-windows[$cp]: FAILED the first line through a pipe is '${run#* }', not the address"; status=1; }
  done
  echo "test-windows[$cp]: start to the address line: Linux ${linux%% *} ms, Wine ${wine%% *} ms" \
    "(ratio $(awk -v w="${wine%% *}" -v l="${linux%% *}" 'BEGIN { if (l > 0) printf "%.1f", w / l; else print "-" }'))"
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
for cp in ${TEST_WINDOWS_CODE_PAGES:-1252 932}; do
  run_under "$cp" || status=1
done
echo "test-windows: done in $((SECONDS - started)) s"
exit $status
