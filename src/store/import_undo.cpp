// The import_undo table: one row per video the last import changed.
#include "store/import_undo.h"

#include "store/side_table.h"

namespace kestrava {
namespace {

const SideTable<ImportedBefore>& undo_table() {
  static const SideTable<ImportedBefore> table({
      .name = "import_undo",
      .columns = {side_column<&ImportedBefore::video_id>("video_id", kNotNull),
                  mirror_column<&ImportedBefore::tags, &VideoRow::tags>(),
                  mirror_column<&ImportedBefore::star_count, &VideoRow::star_count>(),
                  side_column<&ImportedBefore::imported_tags>("imported_tags"),
                  side_column<&ImportedBefore::imported_star_count>("imported_star_count")},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

}  // namespace

const DeclaredTable& import_undo_table() { return undo_table(); }

void replace_import_undo(UnitOfWork& uow, std::vector<ImportedBefore> rows) {
  undo_table().clear(uow);
  undo_table().save(uow, std::move(rows));  // steps run in order: the clearing first
}

void clear_import_undo(UnitOfWork& uow) { undo_table().clear(uow); }

std::vector<ImportedBefore> load_import_undo(UnitOfWork& uow) { return undo_table().load_joined(uow); }

}  // namespace kestrava
