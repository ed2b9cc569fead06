#!/usr/bin/env bash
# The include check: no file of src/ includes beyond what its folder's layer rule allows, so
# that calls only go downward and each outside library stays behind its one folder.
# Usage: tests/check_layers.sh SRC_DIR RULE...
#   RULE is "folder:use,use,..." as the top CMakeLists.txt declares it: a use is a lower folder
#   as a whole or one header of a neighbour ("catalogue/tag_list.h"). A folder may always
#   include its own headers. Prints each include that breaks a rule; exits 1 when any does.
set -euo pipefail
src="${1:?source directory}"
shift
status=0
declare -A allowed=()

report() {
  echo "$1: $2" >&2
  status=1
}

for rule in "$@"; do
  folder="${rule%%:*}"
  uses="${rule#*:}"
  allowed[$folder]=",$uses,"
done

for rule in "$@"; do
  folder="${rule%%:*}"
  for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    name="${file#"$src"/}"
    while IFS= read -r header; do
      used="${header%%/*}"
      [ "$used" = "$folder" ] && continue
      [ -n "${allowed[$used]+set}" ] || continue  # not a folder of ours: a path of the system's
      case "${allowed[$folder]}" in
        *",$used,"* | *",$header,"*) ;;
        *) report "$name" "includes \"$header\", which the layer rule of $folder/ does not allow" ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done

# Each outside library behind its one folder (an include in quotes counts as well).
only_in() {
  local pattern="$1" where="$2" what="$3"
  while IFS= read -r file; do
    name="${file#"$src"/}"
    if [ -z "$where" ]; then
      report "$name" "includes $what, which no file of src/ may include"
    elif [[ "$name" != $where ]]; then
      report "$name" "includes $what, which only $where may include"
    fi
  done < <(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$src" || true)
}
only_in 'httplib\.h' '' 'the HTTP client library'  # the tests' client: no file of src/
only_in 'boost/' 'host/*' 'Boost (Beast, Asio)'
only_in 'libav[a-z]*/|libsw[a-z]*/' 'thumbnailer/*' 'FFmpeg'
only_in 'opencv2/' 'thumbnailer/*' 'OpenCV'
only_in 'jpeglib\.h|jerror\.h|turbojpeg\.h' 'thumbnailer/*' 'libjpeg'
only_in 'sqlite3\.h' 'store/*' 'SQLite'
only_in '[Ww]indows\.h|[Ww]insock2?\.h|[Ss]hellapi\.h|[Ss]hlobj\.h|[Ss]hobjidl\.h|[Oo]bjbase\.h' \
  'platform/*_windows.cpp' 'the Windows API'

[ "$status" -eq 0 ] && echo "check_layers: every include keeps to its layer rule"
exit "$status"
