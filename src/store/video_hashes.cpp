// The video_hashes table: one row of five frame hashes per video id, written in the commit of
// the set they were taken from (or of the hash task's batch).
#include "store/video_hashes.h"

#include <bit>

#include "store/side_table.h"

namespace kestrava {
namespace {

// Hashes are unsigned 64-bit values kept in SQLite's signed INTEGER by their bits.
template <int N>
SideColumn<FrameHashes> hash_column(const char* name) {
  return {name, Storage::integer, kNotNull,
          [](Statement& s, int i, const FrameHashes& r) { s.bind(i, std::bit_cast<std::int64_t>(r.frames[N])); },
          [](const Statement& q, int c, FrameHashes& r) { r.frames[N] = std::bit_cast<std::uint64_t>(q.column_int64(c)); }};
}

const SideTable<FrameHashes>& hashes_table() {
  static const SideTable<FrameHashes> table({
      .name = "video_hashes",
      .columns = {side_column<&FrameHashes::video_id>("video_id", kNotNull), hash_column<0>("hash1"),
                  hash_column<1>("hash2"), hash_column<2>("hash3"), hash_column<3>("hash4"), hash_column<4>("hash5"),
                  // A set hashed before its duration was measured: the video's own, once it has one.
                  with_video_fallback<&VideoRow::duration>(side_column<&FrameHashes::duration>("duration"))},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

}  // namespace

const DeclaredTable& video_hashes_table() { return hashes_table(); }

void save_frame_hashes(UnitOfWork& uow, const FrameHashes& hashes) { hashes_table().save(uow, hashes); }

std::vector<FrameHashes> load_catalogue_hashes(UnitOfWork& uow) {
  // The listing's rule: a group never holds a video the listing leaves out.
  static const std::string shown = marker_condition(MarkerList::shown, "v.");
  return hashes_table().load_joined(uow, shown);
}

std::vector<std::int64_t> videos_without_hashes(UnitOfWork& uow) {
  static const std::string complete = video_column<&VideoRow::has_thumbnail>() + " = 1";
  return hashes_table().videos_without_row(uow, complete);
}

void drop_orphan_hashes(UnitOfWork& uow) { hashes_table().erase_orphans(uow); }

}  // namespace kestrava
