// The cells another program stored in a form no column of ours can hold (a DATETIME text that
// is no time, a word in an INTEGER or FLOAT column, an infinite number): read as null, so that
// one bad cell never fails a listing, an export or an edit, and told once on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrava {

struct UnreadableCell {
  const char* column;
  std::string stored;  // SQLite's text of the stored value
};

// Writes one line on standard error for the record `id` of `table` naming its unreadable
// cells, the first time that record is met since the program started: a listing read many
// times a day tells it once. Process-wide, as the program's standard error is.
void note_unreadable_cells(const char* table, std::int64_t id, const std::vector<UnreadableCell>& cells);

// Where those lines go: the program's own line writer (set by main() before serving);
// unset, standard error as it is.
void set_unreadable_cells_writer(std::function<void(const std::string&)> write_line);

}  // namespace kestrava
