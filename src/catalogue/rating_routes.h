// Rating and record removal: stars, delete, hide, restore, unregister.
#pragma once

#include <cstdint>

#include "catalogue/requests.h"
#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

Json update_stars(const Context& ctx, std::int64_t video_id, const StarUpdate& body); // POST /api/videos/{video_id}/stars
Json delete_videos(const Context& ctx, const DeleteRequest& body);                    // POST /api/videos/delete
Json remove_from_db(const Context& ctx, const DeleteRequest& body);                   // POST /api/videos/remove_from_db
Json restore_from_db(const Context& ctx, const DeleteRequest& body);                  // POST /api/videos/restore_from_db
Json reset_registration(const Context& ctx, const DeleteRequest& body);               // POST /api/videos/reset_registration
Json bulk_update_stars(const Context& ctx, const BulkStarUpdate& body);                // POST /api/videos/bulk_stars

}  // namespace kestrava
