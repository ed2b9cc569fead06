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

struct RemovedView {
  std::string file_path;
  std::optional<double> position;
  std::optional<bool> watched;
  std::optional<std::string> last_watched;
  std::optional<std::int64_t> watch_count;
};

const SideTable<RemovedView>& removed_views() {
  static const SideTable<RemovedView> table({
      .name = "removed_views",
      .columns = {mirror_column<&RemovedView::file_path, &VideoRow::file_path>(kNotNull),
                  side_column<&RemovedView::position>("position"), side_column<&RemovedView::watched>("watched"),
                  side_column<&RemovedView::last_watched>("last_watched", Storage::datetime),
                  side_column<&RemovedView::watch_count>("watch_count")},
      .key = KeyDeclared::with_column,
      .join = {column_name<&VideoRow::file_path>, column_name<&VideoRow::file_path>},
  });
  return table;
}

// The view columns both tables share, in their order.
constexpr const char* kViewColumns = "position, watched, last_watched, watch_count";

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

const DeclaredTable& removed_views_table() { return removed_views(); }

void remember_view(UnitOfWork& uow, std::int64_t video_id, const std::string& file_path) {
  static const std::string copy = std::string("INSERT OR REPLACE INTO removed_views (") +
                                  column_name<&VideoRow::file_path> + ", " + kViewColumns + ") SELECT ?, " +
                                  kViewColumns + " FROM video_views WHERE video_id = ?";
  static const std::string drop =
      std::string("DELETE FROM removed_views WHERE ") + column_name<&VideoRow::file_path> + " = ?";
  uow.add_commit_step([video_id, file_path](Connection& c) {
    // An older memory of the same path never outlives the newer removal.
    StatementUse old(c.cached(drop));
    old->bind(1, std::string_view(file_path));
    old->run();
    StatementUse q(c.cached(copy));
    q->bind(1, std::string_view(file_path));
    q->bind(2, video_id);
    q->run();
  });
  views_table().erase(uow, video_id);
}

void restore_view(UnitOfWork& uow, const std::string& remembered_path, const std::string& file_path) {
  static const std::string copy = std::string("INSERT OR REPLACE INTO video_views (video_id, ") + kViewColumns +
                                  ") SELECT v." + kIdColumn + ", r.position, r.watched, r.last_watched, r.watch_count"
                                  " FROM removed_views r JOIN " + RecordTraits<VideoRow>::table + " v ON v." +
                                  column_name<&VideoRow::file_path> + " = ? WHERE r." +
                                  column_name<&VideoRow::file_path> + " = ?";
  uow.add_commit_step([remembered_path, file_path](Connection& c) {
    StatementUse q(c.cached(copy));
    q->bind(1, std::string_view(file_path));
    q->bind(2, std::string_view(remembered_path));
    q->run();
  });
  removed_views().erase(uow, remembered_path);
}

}  // namespace kestrava
