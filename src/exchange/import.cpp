// POST /api/import-csv: sets tags and stars by video id from a tag export file, edited or not,
// and keeps what it replaced so that POST /api/import-csv/undo can put it back.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exchange/exchange_routes.h"
#include "exchange/import_plan.h"
#include "platform/memory.h"
#include "store/database.h"
#include "store/import_undo.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

// Stores the decisions in one unit of work and one commit, the previous values of the changed
// videos with them; the number of records that named a video of the catalogue. Only the
// videos that change are written, and none is loaded whole.
std::int64_t apply_import(Database& db, const ImportFile& file) {
  UnitOfWork uow(db);
  std::vector<UnitOfWork::FieldEdit> edits;
  std::vector<ImportedBefore> before;
  std::int64_t count = 0;
  each_decision(uow, file, false, [&](const VideoRow& stored, const Wanted& wanted, const Decision& d) {
    count += wanted.records;
    if (!d.changes()) return;
    edits.push_back({.id = stored.id, .sets_tags = d.tags.has_value(), .tags = d.tags,
                     .sets_star_count = d.star_count.has_value(), .star_count = d.star_count});
    before.push_back({stored.id, stored.tags, stored.star_count,
                      d.tags ? std::optional<std::string>(*d.tags) : stored.tags,
                      d.star_count ? d.star_count : stored.star_count});
  });
  uow.set_fields_of(std::move(edits));
  replace_import_undo(uow, std::move(before));
  uow.commit();
  return count;
}

Json run_import(Database& db, const Upload& upload) {
  ImportFile file;
  if (std::optional<Json> refused = read_import_file(upload, file)) return std::move(*refused);
  // From here on every failure ends the import with nothing stored: the only commit is last.
  try {
    const std::int64_t count = apply_import(db, file);
    return Json::object({{"status", "success"},
                         {"message", Json(std::to_string(count) + " 件の動画情報を一括更新しました！")}});
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
}

}  // namespace

Json import_csv(const Context& ctx, const Upload& upload) {
  Json reply = run_import(ctx.db, upload);
  // The file's entries and the edits are gone now; what the heap keeps of
  // them goes back to the system instead of staying with the process.
  release_free_memory();
  return reply;
}

}  // namespace kestrava
