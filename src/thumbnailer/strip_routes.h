// The film strip routes: launching the task, and which shown videos have a strip.
#pragma once

#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

LaunchReply start_strips(const Context& ctx);  // GET /api/start-strips
// GET /api/strips: {"ids": [...], "frame_width": 160}: the shown videos whose strip file is
// there, ascending. The strip itself is served from the thumbnail mount
// (/thumbnails/strips/{id}.jpg); its frame count is its width over frame_width.
Json get_strips(const Context& ctx);

}  // namespace kestrava
