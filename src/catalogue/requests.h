// Request bodies of the catalogue routes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/body_shape.h"
#include "store/record_traits.h"

namespace kestrava {

struct StarUpdate {
  std::int64_t star_count = 0;
};
inline auto body_shape(const StarUpdate*) {
  return fields(required(column_name<&VideoRow::star_count>, &StarUpdate::star_count));
}

// The same stars for a list of videos.
struct BulkStarUpdate {
  IdList video_ids;
  std::int64_t star_count = 0;
};
inline auto body_shape(const BulkStarUpdate*) {
  return fields(required("video_ids", &BulkStarUpdate::video_ids), required(column_name<&VideoRow::star_count>, &BulkStarUpdate::star_count));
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

// One video's whole tags text, as the single route takes it.
struct TagsChange {
  std::int64_t video_id = 0;
  std::string tags;
};
inline auto body_shape(const TagsChange*) {
  return fields(required("video_id", &TagsChange::video_id), required("tags", &TagsChange::tags));
}

// Many videos' texts at once (the undoing of a rename or a clearing, which no tag operation
// can express: a rename merges items, a clearing drops them).
struct TagsBatch {
  std::vector<TagsChange> changes;
};
inline auto body_shape(const TagsBatch*) { return fields(required("changes", &TagsBatch::changes)); }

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
