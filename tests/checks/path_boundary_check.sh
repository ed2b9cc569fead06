#!/usr/bin/env bash
# Fails when a path is made from plain text, or read back as plain text, anywhere in src/ but
# the one boundary (common/path_text.h). On Windows such text is read in the ANSI code page,
# so a Japanese name names a different, absent file.
# Usage: tests/checks/path_boundary_check.sh <src dir>
set -uo pipefail
src="${1:?usage: path_boundary_check.sh <src dir>}"
boundary="common/path_text.h"
status=0

report() {  # <rule> <grep -n output lines>
  [ -n "$2" ] || return 0
  echo "path boundary: $1 (use path_from_utf8/utf8_from_path of $boundary):"
  echo "$2" | sed 's/^/  /'
  status=1
}

files=()
while IFS= read -r f; do
  [ "${f#"$src"/}" = "$boundary" ] || files+=("$f")
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)

# Code lines only: comments dropped, so that a comment may name what it warns against.
code() { grep -nH -P "$1" "${files[@]}" | grep -v -P '^[^:]+:\d+:\s*//' ; }

report "a path made from a value" "$(code '(std::filesystem|\bfs)::path\s*\(\s*[^)\s]')"
report "a path's text taken in the narrow or a local form" \
  "$(code '\.(string|u8string|generic_string|generic_u8string|wstring|generic_wstring)\s*\(\s*\)')"
report "a conversion of its own" "$(code '\bu8path\s*\(|std::u8string\s*\(')"
report "a file stream opened on plain text" \
  "$(code '\b(std::)?(i|o)?fstream\s+\w+\s*\(' | grep -v 'path_from_utf8(')"

# std::filesystem calls given a literal, a constant, or a variable declared as text in the
# same file (the file-system functions take such text silently, converting it the narrow way).
fs_calls='(std::filesystem|\bfs)::(exists|remove|remove_all|status|symlink_status|is_directory|is_regular_file|is_symlink|file_size|last_write_time|create_directory|create_directories|canonical|weakly_canonical|absolute|directory_iterator|recursive_directory_iterator|rename|copy_file|resize_file|permissions)\s*\(\s*'
report "a file-system call given a literal or a constant" "$(code "$fs_calls"'("|k[A-Z]\w*\s*[,)])')"
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file="${hit%%:*}"
  arg="$(grep -o -P "$fs_calls"'\K[A-Za-z_]\w*(?=\s*[,)])' <<<"${hit#*:*:}" | head -n 1)"
  [ -n "$arg" ] || continue
  if grep -q -P "(std::string(_view)?|const char\s*\*)\s*(const\s*)?&?\s*\b$arg\b" "$file"; then
    report "a file-system call given text ('$arg' is declared as text in this file)" "$hit"
  fi
done < <(code "$fs_calls")

[ $status -eq 0 ] && echo "path boundary: every path of src/ goes through $boundary"
exit $status
