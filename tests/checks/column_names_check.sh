#!/usr/bin/env bash
# Fails when src/ spells a column of `videos` by hand, or the ignored marker's rule, outside the
# one column table (store/record_traits.h) and the marker's one constant (store/records.h): a
# name spelled twice can drift, and a second marker rule let a duplicate group show a video the
# listing leaves out.
# Usage: tests/checks/column_names_check.sh <src dir>
set -uo pipefail
src="${1:?usage: column_names_check.sh <src dir>}"
traits="store/record_traits.h"
marker="store/records.h"
status=0

report() {  # <rule> <grep -n output lines>
  [ -n "$2" ] || return 0
  echo "column names: $1:"
  echo "$2" | sed 's/^/  /'
  status=1
}

files=()
while IFS= read -r f; do
  rel="${f#"$src"/}"
  [ "$rel" = "$traits" ] || files+=("$f")
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)

# Comments included: not even an example may spell these two as text.
report "a column named by a literal (use column_name<&VideoRow::...> of $traits)" \
  "$(grep -nH -E '"(star_count|file_path)' "${files[@]}")"
# Code lines only: a comment may say what the marker holds.
report "the ignored marker spelled again (use marker_condition of $traits, kIgnoredMarker of $marker)" \
  "$(grep -nH -E "'ignored'|\"ignored\"" "${files[@]}" | grep -v -P '^[^:]+:\d+:\s*//' | grep -v -F "$src/$marker:")"

[ $status -eq 0 ] && echo "column names: every videos column of src/ comes from $traits"
exit $status
