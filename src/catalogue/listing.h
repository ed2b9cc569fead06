// GET /api/videos: the catalogue, or the hidden videos, as one JSON array.
#pragma once

#include <string>

#include "common/json.h"
#include "tasks/context.h"
#include "common/reply.h"

namespace kestrava {

struct VideoRow;

Json get_videos(const Context& ctx, bool show_ignored);
// The same array written in pieces as the rows are read: neither the records nor the whole
// text are ever held at once. The route's reply.
StreamReply stream_videos(const Context& ctx, bool show_ignored);
// Appends the JSON form of one record (keys in column order, floats as floats, ISO times).
void append_video_json(std::string& out, const VideoRow& row);

}  // namespace kestrava
