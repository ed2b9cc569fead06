// The duplicate groups and the media details, from their side tables.
#include "catalogue/duplicate_routes.h"

#include <unordered_map>

#include "catalogue/duplicate_groups.h"
#include "store/database.h"
#include "store/record_traits.h"
#include "store/unit_of_work.h"
#include "store/video_hashes.h"
#include "store/video_media.h"

namespace kestrava {
namespace {

// Builds two JSON replies from stored data. The duplicates reply takes two reads: the hashes yield
// groups of ids, then one lookup fetches the records for all of them, and the groups are filled
// from a map by id. The media reply converts its rows one by one. In both, a missing optional
// value becomes null.
template <class T>
Json optional_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}

// Keyed by the columns' names, as the listing is.
Json video_summary(const Video& v) {
  return Json::object({{kIdColumn, Json(static_cast<long long>(v.id()))},
                       {column_name<&VideoRow::filename>, optional_json(v.filename())},
                       {column_name<&VideoRow::file_path>, optional_json(v.file_path())},
                       {column_name<&VideoRow::file_size>, optional_json(v.file_size())},
                       {column_name<&VideoRow::duration>, optional_json(v.duration())},
                       {column_name<&VideoRow::star_count>, optional_json(v.star_count())}});
}

}  // namespace

Json get_duplicates(const Context& ctx, std::int64_t distance) {
  UnitOfWork uow(ctx.db);
  const auto groups = duplicate_groups(load_catalogue_hashes(uow), static_cast<int>(distance));
  std::vector<std::int64_t> ids;
  for (const auto& g : groups) ids.insert(ids.end(), g.begin(), g.end());
  std::unordered_map<std::int64_t, Video> by_id;
  for (Video& v : uow.videos_by_ids(ids)) by_id.emplace(v.id(), v);
  std::vector<Json> out;
  for (const auto& g : groups) {
    std::vector<Json> members;
    for (std::int64_t id : g) {
      auto it = by_id.find(id);
      if (it != by_id.end()) members.push_back(video_summary(it->second));
    }
    // A video removed between the two reads leaves its group; a group of one is no group.
    if (members.size() >= 2) out.push_back(Json::object({{"videos", Json::array(std::move(members))}}));
  }
  uow.close();
  return Json::object({{"groups", Json::array(std::move(out))}});
}

Json get_video_media(const Context& ctx) {
  std::vector<Json> rows;
  UnitOfWork uow(ctx.db);
  for (const StoredMedia& m : load_media_infos(uow)) {
    rows.push_back(Json::object({{"id", Json(static_cast<long long>(m.video_id))},
                                 {"width", optional_json(m.width)},
                                 {"height", optional_json(m.height)},
                                 {"fps", optional_json(m.fps)},
                                 {"codec", optional_json(m.codec)},
                                 {"bit_rate", optional_json(m.bit_rate)}}));
  }
  return Json::array(std::move(rows));
}

}  // namespace kestrava
