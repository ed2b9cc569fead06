// The hash task: frame hashes for the videos whose sets were made before the duplicate finder
// existed, taken from their stored frame images.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// What reads a stored set's hashes: hashes_of_stored_set() in the program, another in tests.
// nullopt when the set is not whole.
using StoredSetReader = std::function<std::optional<std::array<std::uint64_t, 5>>(std::int64_t id)>;

// The task with its sets read by `reader`; a read that throws is that video's
// "ハッシュ計算エラー (ID:{id}): {reason}" line, and the task goes on.
void hash_stored_sets_task(const Context& ctx, const StoredSetReader& reader);

struct StoredSetHashes {
  std::optional<std::array<std::uint64_t, 5>> hashes;
  std::string error;  // a failure while reading
};

// The sets of ids[from, from + count), read by `reader` on several threads. Never throws for a
// read: what one throws is its entry's error.
std::vector<StoredSetHashes> read_stored_sets(const std::vector<std::int64_t>& ids, std::size_t from, std::size_t count,
                                              const StoredSetReader& reader);

}  // namespace kestrava
