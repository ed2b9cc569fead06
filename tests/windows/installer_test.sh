#!/usr/bin/env bash
# The installer under Wine: a silent install puts the program into the user's programs
# folder with a Start-menu entry whose working folder is the catalogue's, registers the
# uninstaller, and a silent uninstall removes all of it but the catalogue.
# Usage: tests/windows/installer_test.sh SETUP.exe   (WINEPREFIX set, a Wine server running)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
setup="$1"
failures=0
check() {  # <description> <command...>
  local what="$1"; shift
  if "$@"; then echo "installer: ok   $what"; else echo "installer: FAIL $what"; failures=$((failures + 1)); fi
}
win_var() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_of() { winepath -u "$1" 2>/dev/null; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrava'

local_win="$(win_var LOCALAPPDATA)"
local_dir="$(unix_of "$local_win")"
programs_dir="$(unix_of "$(win_var APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")"
desktop_dir="$(unix_of "$(win_var USERPROFILE)\\Desktop")"
app="$local_dir/Programs/Kestrava"
catalogue="$local_dir/Kestrava"
link="$programs_dir/Kestrava.lnk"

wine "$setup" /S
check "the program is in %LOCALAPPDATA%\\Programs\\Kestrava" test -f "$app/kestrava.exe"
check "its DLLs and frontend are beside it" bash -c "ls '$app'/avcodec-*.dll >/dev/null && test -f '$app/frontend/index.html'"
check "the uninstaller is beside it" test -f "$app/uninstall.exe"
check "the Start-menu entry is made" test -f "$link"
working="$(python3 "$here/read_lnk.py" "$link" 2>/dev/null | sed -n 's/^working=//p')"
check "the entry starts in %LOCALAPPDATA%\\Kestrava (it starts in '$working')" \
  test "${working,,}" = "${local_win,,}\\kestrava"
check "the catalogue folder is made" test -d "$catalogue"
check "no desktop shortcut unless chosen" test ! -e "$desktop_dir/Kestrava.lnk"
check "the uninstaller is registered for the user" \
  bash -c "wine reg query '$key' /v UninstallString 2>/dev/null | tr -d '\r' | grep -qi 'uninstall.exe'"

# A catalogue, as the program leaves it.
printf 'catalogue' > "$catalogue/app.db"
mkdir -p "$catalogue/thumbnails" && printf 'jpeg' > "$catalogue/thumbnails/1.jpg"

wine "$app/uninstall.exe" /S
# The uninstaller runs from a copy of itself in the temporary folder and returns at once:
# its work is done once the program's folder, the last thing it removes, is gone.
for _ in $(seq 1 600); do
  [ -e "$app" ] || break
  sleep 0.1
done
check "the uninstaller removed itself" test ! -e "$app/uninstall.exe"
check "the program's folder is gone" test ! -e "$app"
check "the Start-menu entry is gone" test ! -e "$link"
check "the registration is gone" bash -c "! wine reg query '$key' >/dev/null 2>&1"
check "the catalogue is kept" bash -c "test \"\$(cat '$catalogue/app.db')\" = catalogue && test -f '$catalogue/thumbnails/1.jpg'"

[ $failures -eq 0 ] || { echo "installer: $failures check(s) failed"; exit 1; }
