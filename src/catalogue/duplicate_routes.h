// The duplicate finder's reply and what each file is: read-only routes beside the catalogue's.
#pragma once

#include <cstdint>

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

// GET /api/duplicates?distance=N: {"groups": [{"videos": [video, ...]}, ...]}, the largest group
// first; a video as {id, filename, file_path, file_size, duration, star_count}, keyed by the
// names of its columns. A group holds only videos of the listing's shown list.
Json get_duplicates(const Context& ctx, std::int64_t distance);

// GET /api/videos/media: [{"id", "width", "height", "fps", "codec", "bit_rate"}, ...] for every
// record whose file has been examined, ascending id; an unknown value is null.
Json get_video_media(const Context& ctx);

}  // namespace kestrava
