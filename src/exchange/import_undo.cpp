// POST /api/import-csv/undo: puts back the tags and stars that the last import replaced.
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/import_undo.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

constexpr const char* kNothingToUndo = "元に戻せる読み込みはありません。";

UnitOfWork::FieldEdit restoring(const ImportedBefore& r) {
  return {.id = r.video_id, .sets_tags = true,
          .tags = r.tags ? std::optional<std::string_view>(*r.tags) : std::nullopt,
          .sets_star_count = true, .star_count = r.star_count};
}

}  // namespace

Json undo_import_csv(const Context& ctx) {
  try {
    UnitOfWork uow(ctx.db);
    const std::vector<ImportedBefore> rows = load_import_undo(uow);
    if (rows.empty()) return error_reply(kNothingToUndo);
    std::unordered_map<std::int64_t, const ImportedBefore*> by_id;
    by_id.reserve(rows.size());
    for (const ImportedBefore& r : rows) by_id.emplace(r.video_id, &r);

    // A video edited again since the import keeps that edit: the undo takes back the import's
    // values only where they still stand.
    std::vector<UnitOfWork::FieldEdit> edits;
    std::int64_t skipped = 0;
    uow.each_video_fields({VideoField::tags, VideoField::star_count}, [&](const VideoRow& now) {
      auto it = by_id.find(now.id);
      if (it == by_id.end()) return;
      const ImportedBefore& r = *it->second;
      if (now.tags != r.imported_tags || now.star_count != r.imported_star_count) {
        ++skipped;
        return;
      }
      edits.push_back(restoring(r));
    });
    const std::size_t restored = edits.size();
    uow.set_fields_of(std::move(edits));  // `rows` holds the texts until the commit
    clear_import_undo(uow);               // taken back once: a second undo finds nothing
    uow.commit();
    Json reply = Json::object({{"status", "success"},
                               {"message", Json(std::to_string(restored) + " 件を元に戻しました")}});
    if (skipped > 0) reply.set("skipped", Json(skipped));  // changed since, so left as they are
    return reply;
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
}

}  // namespace kestrava
