// Request bodies of the catalogue routes.
#pragma once

#include <cstdint>
#include <string>

#include "common/body_shape.h"

namespace kestrava {

struct StarUpdate {
  std::int64_t star_count = 0;
};
inline auto body_shape(const StarUpdate*) { return fields(required("star_count", &StarUpdate::star_count)); }

// The same stars for a list of videos.
struct BulkStarUpdate {
  IdList video_ids;
  std::int64_t star_count = 0;
};
inline auto body_shape(const BulkStarUpdate*) {
  return fields(required("video_ids", &BulkStarUpdate::video_ids), required("star_count", &BulkStarUpdate::star_count));
}

// Names a list of videos (delete, hide, restore, unregister, the tag-clearing operations).
struct DeleteRequest {
  IdList video_ids;
};
inline auto body_shape(const DeleteRequest*) { return fields(required("video_ids", &DeleteRequest::video_ids)); }

struct TagUpdate {
  std::string tags;
};
inline auto body_shape(const TagUpdate*) { return fields(required("tags", &TagUpdate::tags)); }

struct BulkTagUpdate {
  IdList video_ids;
  std::string tag;
};
inline auto body_shape(const BulkTagUpdate*) {
  return fields(required("video_ids", &BulkTagUpdate::video_ids), required("tag", &BulkTagUpdate::tag));
}

struct RenameTagRequest {
  std::string old_tag;
  std::string new_tag;
};
inline auto body_shape(const RenameTagRequest*) {
  return fields(required("old_tag", &RenameTagRequest::old_tag), required("new_tag", &RenameTagRequest::new_tag));
}

struct PlayMultipleRequest {
  IdList video_ids;
  std::string mode = "playlist";
};
inline auto body_shape(const PlayMultipleRequest*) {
  return fields(required("video_ids", &PlayMultipleRequest::video_ids),
                with_default("mode", &PlayMultipleRequest::mode, "playlist"));
}

}  // namespace kestrava
