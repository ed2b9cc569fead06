// Thumbnail routes and tasks.
#pragma once

#include <cstdint>
#include <optional>

#include "common/body_shape.h"
#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

struct RebuildThumbnailsRequest {
  IdList video_ids;
  bool is_random = false;
};
inline auto body_shape(const RebuildThumbnailsRequest*) {
  return fields(required("video_ids", &RebuildThumbnailsRequest::video_ids),
                with_default("is_random", &RebuildThumbnailsRequest::is_random, false));
}

LaunchReply start_thumbnails(const Context& ctx);                                         // GET /api/start-thumbnails
LaunchReply rebuild_thumbnails(const Context& ctx, const RebuildThumbnailsRequest& body); // POST /api/videos/rebuild_thumbnails
Json get_incomplete_thumbs(const Context& ctx);                                           // GET /api/videos/incomplete_thumbs
// GET /api/thumbnails/completed?after=N: {"ids": [...], "next": M} from ctx.completed_sets,
// with "too_old": true when the journal no longer holds all that followed N. Without a
// cursor (after=latest) it names none and gives the newest as next, for a reader to start at.
Json get_completed_thumbs(const Context& ctx, std::optional<std::int64_t> after);

void generate_thumbnails_task(const Context& ctx);
void rebuild_thumbnails_task(const Context& ctx, IdList video_ids, bool is_random);

}  // namespace kestrava
