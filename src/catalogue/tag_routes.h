// The tag editors.
#pragma once

#include <cstdint>

#include "catalogue/requests.h"
#include "catalogue/tags_batch_view.h"
#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

Json update_tags(const Context& ctx, std::int64_t video_id, const TagUpdate& body); // POST /api/videos/{video_id}/tags
Json bulk_update_tags(const Context& ctx, const BulkTagUpdate& body);               // POST /api/videos/bulk_tags
Json bulk_remove_tags(const Context& ctx, const BulkTagUpdate& body);               // POST /api/videos/bulk_remove_tags
Json rename_tag(const Context& ctx, const RenameTagRequest& body);                  // POST /api/videos/rename_tag
Json clear_auto_tags(const Context& ctx, const DeleteRequest& body);                // POST /api/videos/clear_auto_tags
Json clear_all_tags(const Context& ctx, const DeleteRequest& body);                 // POST /api/videos/clear_tags
// POST /api/videos/tags_batch, its body read in place (catalogue/tags_batch_view.h).
Json set_tags_batch(const Context& ctx, const TagsBatchView& body);
Json set_tags_batch(const Context& ctx, const TagsBatch& body);  // the same for a bound body

}  // namespace kestrava
