// The thumbnail routes: launching the two tasks, listing the incomplete sets and the sets
// completed since a cursor.
#include "thumbnailer/thumbnail_routes.h"

#include <vector>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "tasks/completed_sets.h"
#include "tasks/task_frame.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {

LaunchReply start_thumbnails(const Context& ctx) {
  return {started_reply(), [ctx] { generate_thumbnails_task(ctx); }};
}

LaunchReply rebuild_thumbnails(const Context& ctx, const RebuildThumbnailsRequest& body) {
  return {started_reply(), [ctx, ids = body.video_ids, is_random = body.is_random] {
            rebuild_thumbnails_task(ctx, ids, is_random);
          }};
}

Json get_incomplete_thumbs(const Context& ctx) {
  std::vector<Json> ids;
  {
    UnitOfWork uow(ctx.db);
    // Hidden records are left out; an undecided set is left out without a word.
    for (const Video& v : uow.videos_by_marker(false)) {
      const std::int64_t id = v.id();
      if (check_thumbnail_set(id).result == Completeness::Result::incomplete) ids.emplace_back(static_cast<long long>(id));
    }
  }
  return Json::object({{"ids", Json::array(std::move(ids))}});
}

Json get_completed_thumbs(const Context& ctx, std::optional<std::int64_t> after) {
  const CompletionJournal& journal = ctx.completed_sets;
  if (!after) return Json::object({{"ids", Json::array()}, {"next", Json(static_cast<long long>(journal.newest()))}});
  const CompletionJournal::Page page = journal.read_after(*after);
  std::vector<Json> ids;
  ids.reserve(page.ids.size());
  for (const std::int64_t id : page.ids) ids.emplace_back(static_cast<long long>(id));
  Json reply = Json::object({{"ids", Json::array(std::move(ids))}, {"next", Json(static_cast<long long>(page.next))}});
  if (page.too_old) reply.set("too_old", Json(true));
  return reply;
}

}  // namespace kestrava
