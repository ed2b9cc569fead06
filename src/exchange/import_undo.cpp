// POST /api/import-csv/undo: puts back the tags and stars that the last import replaced.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/import_undo.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

constexpr const char* kNothingToUndo = "元に戻せる読み込みはありません。";

}  // namespace

Json undo_import_csv(const Context& ctx) {
  try {
    UnitOfWork uow(ctx.db);
    const std::vector<ImportedBefore> rows = load_import_undo(uow);
    if (rows.empty()) return error_reply(kNothingToUndo);
    std::vector<UnitOfWork::FieldEdit> edits;
    edits.reserve(rows.size());
    for (const ImportedBefore& r : rows) {
      edits.push_back({.id = r.video_id, .sets_tags = true,
                       .tags = r.tags ? std::optional<std::string_view>(*r.tags) : std::nullopt,
                       .sets_star_count = true, .star_count = r.star_count});
    }
    uow.set_fields_of(std::move(edits));  // `rows` holds the texts until the commit
    clear_import_undo(uow);               // taken back once: a second undo finds nothing
    uow.commit();
    return Json::object({{"status", "success"},
                         {"message", Json(std::to_string(rows.size()) + " 件を元に戻しました")}});
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
}

}  // namespace kestrava
