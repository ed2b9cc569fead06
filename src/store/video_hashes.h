// The table `video_hashes`: the perceptual hashes of a video's five frames and its duration
// when they were taken, kept beside `videos` (whose layout stays as it is) for the duplicate
// finder. One row per video id; a row whose video is gone is ignored by every reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

struct FrameHashes {
  std::int64_t video_id = 0;
  std::array<std::uint64_t, 5> frames{};
  std::optional<double> duration;  // seconds; nullopt when unknown
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& video_hashes_table();

// Stores (replacing) the row of `hashes.video_id` at the next commit of `uow`.
void save_frame_hashes(UnitOfWork& uow, const FrameHashes& hashes);

// The committed hashes of every video that is in the catalogue and in its shown list (the
// listing's rule: neither hidden nor with a NULL marker), in ascending id order. The duration
// is the stored one, or the video's own when none (or 0) was stored.
std::vector<FrameHashes> load_catalogue_hashes(UnitOfWork& uow);

// Ids of the committed videos whose set is flagged complete and that have no hash row, ascending.
std::vector<std::int64_t> videos_without_hashes(UnitOfWork& uow);

// Removes the rows whose video no longer exists, at the next commit of `uow`.
void drop_orphan_hashes(UnitOfWork& uow);

}  // namespace kestrava
