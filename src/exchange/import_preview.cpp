// POST /api/import-csv/preview: what an import of the same upload would change, written nowhere.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exchange/exchange_routes.h"
#include "exchange/import_plan.h"
#include "platform/memory.h"
#include "store/database.h"
#include "store/record_traits.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

constexpr std::size_t kSampleSize = 50;

Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }
Json optional_json(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(); }

Json sample_entry(const VideoRow& stored, const Decision& d) {
  return Json::object({
      {"id", Json(stored.id)},
      {"filename", optional_json(stored.filename)},
      {"tags", Json::array({optional_json(stored.tags), d.tags ? Json(*d.tags) : optional_json(stored.tags)})},
      {column_name<&VideoRow::star_count>, Json::array({optional_json(stored.star_count),
                                  d.star_count ? Json(*d.star_count) : optional_json(stored.star_count)})},
  });
}

Json run_preview(Database& db, const Upload& upload) {
  ImportFile file;
  if (std::optional<Json> refused = read_import_file(upload, file)) return std::move(*refused);
  try {
    UnitOfWork uow(db);
    std::int64_t changes = 0, unchanged = 0;
    std::vector<Json> sample;
    const std::int64_t unknown =
        each_decision(uow, file, true, [&](const VideoRow& stored, const Wanted&, const Decision& d) {
          if (!d.changes()) {
            ++unchanged;
            return;
          }
          ++changes;
          if (sample.size() < kSampleSize) sample.push_back(sample_entry(stored, d));
        });
    return Json::object({{"rows", Json(file.records)},
                         {"changes", Json(changes)},
                         {"unchanged", Json(unchanged)},
                         {"unknown", Json(unknown)},
                         {"sample", Json::array(std::move(sample))}});
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
}

}  // namespace

Json preview_import_csv(const Context& ctx, const Upload& upload) {
  Json reply = run_preview(ctx.db, upload);
  release_free_memory();
  return reply;
}

}  // namespace kestrava
