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

# Each outside library behind its one folder.
only_in() {
  local pattern="$1" where="$2" what="$3"
  while IFS= read -r hit; do
    file="${hit%%:*}"
    name="${file#"$src"/}"
    [[ "$name" == $where ]] || report "$name" "includes $what, which only $where may include"
  done < <(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($pattern)" "$src" | sed 's/$/:/' || true)
}
only_in 'httplib\.h' 'host/*' 'the HTTP library'
only_in 'opencv2/' 'thumbnailer/*' 'OpenCV'
only_in 'sqlite3\.h' 'store/*' 'SQLite'
only_in 'windows\.h' 'platform/*_windows.cpp' '<windows.h>'

[ "$status" -eq 0 ] && echo "check_layers: every include keeps to its layer rule"
exit "$status"
