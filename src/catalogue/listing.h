// GET /api/videos: the catalogue, or the hidden videos, as one JSON array.
#pragma once

#include <string>

#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

struct VideoRow;

// The route's reply: the array written in pieces as the rows are read, so that neither the
// records nor the whole text are ever held at once.
StreamReply stream_videos(const Context& ctx, bool show_ignored);
// The same array as one text (the pieces of stream_videos joined).
Json get_videos(const Context& ctx, bool show_ignored);
// Appends the JSON form of one record (keys in column order, floats as floats, ISO times).
void append_video_json(std::string& out, const VideoRow& row);

}  // namespace kestrava
