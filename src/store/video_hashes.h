// The table `video_hashes`: the perceptual hashes of a video's five frames and its duration
// when they were taken, kept beside `videos` (whose layout stays as it is) for the duplicate
// finder. One row per video id; a row whose video is gone is ignored by every reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

class Connection;
class Database;

struct FrameHashes {
  std::int64_t video_id = 0;
  std::array<std::uint64_t, 5> frames{};
  std::optional<double> duration;  // seconds; nullopt when unknown
};

// CREATE TABLE video_hashes (...) when no table of that name exists.
void create_video_hashes_table(Connection& conn);

// Stores (replacing) the row of `hashes.video_id`: committed at once, or in the caller's
// transaction on `conn`.
void save_frame_hashes(Database& db, const FrameHashes& hashes);
void save_frame_hashes(Connection& conn, const FrameHashes& hashes);

// The hashes of every video that is in the catalogue and not hidden, in ascending id order.
// The duration is the stored one, or the video's own when none was stored.
std::vector<FrameHashes> load_catalogue_hashes(Database& db);

// Ids of the videos whose set is flagged complete and that have no hash row, ascending.
std::vector<std::int64_t> videos_without_hashes(Database& db);

// Removes the rows whose video no longer exists.
void drop_orphan_hashes(Database& db);

}  // namespace kestrava
