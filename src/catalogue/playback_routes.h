// Playback in the system's player and the file-manager reveal.
#pragma once

#include <cstdint>

#include "catalogue/requests.h"
#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

Json play_video(const Context& ctx, std::int64_t video_id);                     // GET /api/play/{video_id}
Json open_folder(const Context& ctx, std::int64_t video_id);                    // POST /api/videos/{video_id}/open_folder
Json play_multiple_videos(const Context& ctx, const PlayMultipleRequest& body); // POST /api/play_multiple

}  // namespace kestrava
