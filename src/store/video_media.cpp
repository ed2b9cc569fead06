// The video_media table: one row per video id, written in the commit of the set or of the
// metadata refresh that had the file open.
#include "store/video_media.h"

#include "store/side_table.h"

namespace kestrava {
namespace {

const SideTable<StoredMedia>& media_table() {
  static const SideTable<StoredMedia> table({
      .name = "video_media",
      .columns = {side_column<&StoredMedia::video_id>("video_id", kNotNull), side_column<&StoredMedia::width>("width"),
                  side_column<&StoredMedia::height>("height"), side_column<&StoredMedia::fps>("fps"),
                  side_column<&StoredMedia::codec>("codec"), side_column<&StoredMedia::bit_rate>("bit_rate")},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

}  // namespace

const DeclaredTable& video_media_table() { return media_table(); }

void save_media_info(UnitOfWork& uow, const StoredMedia& info) { media_table().save(uow, info); }

std::vector<StoredMedia> load_media_infos(UnitOfWork& uow) { return media_table().load_joined(uow); }

}  // namespace kestrava
