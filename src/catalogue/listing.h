// GET /api/videos: the catalogue, or the hidden videos, as one JSON array.
#pragma once

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

struct VideoRow;

Json get_videos(const Context& ctx, bool show_ignored);
// Appends the JSON form of one record (keys in column order, floats as floats, ISO times).
void append_video_json(std::string& out, const VideoRow& row);

}  // namespace kestrava
