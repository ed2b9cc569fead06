// The table `import_undo`: the tags and stars that the last CSV import replaced, one row per
// video it changed, written in the import's own commit, so that the import can be taken back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

// What a video held before the import changed it, and what the import left there (so that an
// undo can tell a video changed again since from one that still holds the import's values).
struct ImportedBefore {
  std::int64_t video_id = 0;
  std::optional<std::string> tags;
  std::optional<std::int64_t> star_count;
  std::optional<std::string> imported_tags;
  std::optional<std::int64_t> imported_star_count;
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& import_undo_table();

// At the next commit of `uow`: forgets what an earlier import replaced and keeps `rows`
// instead (none: there is nothing to take back).
void replace_import_undo(UnitOfWork& uow, std::vector<ImportedBefore> rows);

// Forgets every row at the next commit of `uow`.
void clear_import_undo(UnitOfWork& uow);

// The committed rows whose video is still in the catalogue, in ascending id order.
std::vector<ImportedBefore> load_import_undo(UnitOfWork& uow);

}  // namespace kestrava
