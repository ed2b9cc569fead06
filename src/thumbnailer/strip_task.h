// The film strip task (GET /api/start-strips), with what tests vary: what reads the strips
// and how many are read at once.
#pragma once

#include <cstddef>

#include "tasks/context.h"
#include "thumbnailer/strip_reader.h"

namespace kestrava {

struct StripOptions {
  StripReader reader = read_strip;
  std::size_t in_flight = 0;  // 0: one per processor the program may run on
};

// "フィルムストリップ生成" in the task frame: for every shown video (ascending id) whose file
// exists and that has no strip, reads its strip of get_strip_frames() frames and writes it to
// thumbnails/strips/{id}.jpg through a temporary file renamed into place, so that a strip is
// whole or absent. A file that cannot be read is logged ("  開けません: {path}: {reason}") and
// counted; the task goes on. A cancel ends it at the next video; what was written stays.
void generate_strips_task(const Context& ctx, const StripOptions& options);
void generate_strips_task(const Context& ctx);

}  // namespace kestrava
