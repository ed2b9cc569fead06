// The generation and rebuild tasks with what the program fixes and tests vary: whether files that did not
// open before are tried again, and what reads the frames.
#pragma once

#include "common/body_shape.h"
#include "tasks/context.h"
#include "thumbnailer/read_ahead.h"

namespace kestrava {

struct GenerationOptions {
  bool retry_failed = false;  // try again the files that did not open before, changed or not
  FrameReader reader = read_video_frames;
};

void generate_thumbnails_task(const Context& ctx, const GenerationOptions& options);

// The rebuild with its frames read by `reader`.
void rebuild_thumbnails_task(const Context& ctx, IdList video_ids, bool is_random, const FrameReader& reader);

}  // namespace kestrava
