// Watching in the page: the stream of a record's file for the page's own player, and what the
// player reports back (resume points, the watched flag). Nothing here counts as a play: the
// play count belongs to the system player's route.
#pragma once

#include <cstdint>

#include "common/body_shape.h"
#include "common/json.h"
#include "common/reply.h"
#include "common/stream_request.h"
#include "tasks/context.h"

namespace kestrava {

// Where the player stands in a video and how long the video is, in seconds.
struct PositionReport {
  double position = 0;
  double duration = 0;
};
inline auto body_shape(const PositionReport*) {
  return fields(required("position", &PositionReport::position), required("duration", &PositionReport::duration));
}

struct WatchedChange {
  IdList video_ids;
  bool watched = false;
};
inline auto body_shape(const WatchedChange*) {
  return fields(required("video_ids", &WatchedChange::video_ids), required("watched", &WatchedChange::watched));
}

// GET and HEAD /api/videos/{video_id}/stream: the file at the record's own path, nothing
// else; 404 with a Japanese {"error"} for a record that is not shown (none, hidden) or whose
// path is no regular file. Ranges are the host's, as for every file reply.
Reply stream_video(const Context& ctx, std::int64_t video_id);

// GET and HEAD /api/videos/{video_id}/stream with its query: the file as stream_video sends
// it, or with remux=mp4 the same record's file remuxed into fragmented MP4 (no re-encoding)
// from the keyframe at or before `start`, produced on a worker as the client reads it.
// Headers: X-Kestrava-Start (the file time, in seconds, of the MP4's time 0),
// X-Kestrava-Audio ("kept", "dropped": audio the browser cannot play was left out, "none").
// 404 as for the direct stream; 415 with a Japanese {"error"} for a video the browser cannot
// decode or a file that does not read as a video; 422 from the host for a query that does not
// fit. A start past the end plays the last keyframe's part, or where the file cannot seek
// there, the whole video.
Reply stream_video_as(const Context& ctx, std::int64_t video_id, const StreamRequest& form);

// The content type the stream sends for a file of this name (by its suffix, any case).
const char* stream_content_type(const std::string& path);

// POST /api/videos/{video_id}/position. A position past 90% of the duration marks the video
// watched, counts one watch for each crossing and clears the resume point; one under 10 s
// is no resume point. 404 for no such shown record, 422 for numbers that are not positions.
Reply save_position(const Context& ctx, std::int64_t video_id, const PositionReport& body);

// POST /api/videos/watched: the flag for every named shown video, in one commit.
Json set_watched(const Context& ctx, const WatchedChange& body);

// GET /api/videos/views: [{"id", "position", "watched", "last_watched", "watch_count"}] for
// every video with a row.
Json get_views(const Context& ctx);

}  // namespace kestrava
