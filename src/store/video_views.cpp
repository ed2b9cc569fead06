// The video_views table: one row per video id, written in the commit of the position or
// watched-flag change it records.
#include "store/video_views.h"

#include "store/side_table.h"

namespace kestrava {
namespace {

const SideTable<VideoView>& views_table() {
  static const SideTable<VideoView> table({
      .name = "video_views",
      .columns = {side_column<&VideoView::video_id>("video_id", kNotNull), side_column<&VideoView::position>("position"),
                  side_column<&VideoView::watched>("watched"),
                  side_column<&VideoView::last_watched>("last_watched", Storage::datetime),
                  side_column<&VideoView::watch_count>("watch_count")},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

}  // namespace

const DeclaredTable& video_views_table() { return views_table(); }

std::optional<VideoView> find_view(UnitOfWork& uow, std::int64_t video_id) {
  auto rows = views_table().select(uow, "t.video_id = ?", [video_id](Statement& s) { s.bind(1, video_id); }, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

void save_view(UnitOfWork& uow, VideoView view) { views_table().save(uow, std::move(view)); }

void forget_view(UnitOfWork& uow, std::int64_t video_id) { views_table().erase(uow, video_id); }

std::vector<VideoView> load_views(UnitOfWork& uow) { return views_table().load_joined(uow); }

}  // namespace kestrava
