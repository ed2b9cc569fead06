// The hash task: frame hashes for the videos whose sets were made before the duplicate finder
// existed, taken from their stored frame images.
#pragma once

#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

// GET /api/start-hashes: launches hash_stored_sets_task and replies {"message": "開始しました"}.
LaunchReply start_hashes(const Context& ctx);

// In the task frame: every video with a complete set flag and no hash row, in ascending id
// order; one commit per batch of videos (the ones handled before a cancel are kept); the
// cancel flag read before each video; a video whose images are missing or unreadable is passed
// over ("ハッシュ計算スキップ (ID:{id}): 画像がそろっていません" in the log).
void hash_stored_sets_task(const Context& ctx);

}  // namespace kestrava
