// The table `video_views`: what the page's own player knows of each video (where the user
// stopped, whether it was watched to the end, when and how often), beside `videos`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

struct VideoView {
  std::int64_t video_id = 0;
  std::optional<double> position;           // seconds; null: no resume point
  std::optional<bool> watched;
  std::optional<std::string> last_watched;  // stored form
  std::optional<std::int64_t> watch_count;
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& video_views_table();

// The committed row of `video_id`, if it has one.
std::optional<VideoView> find_view(UnitOfWork& uow, std::int64_t video_id);

// Stores (replacing) the row of `view.video_id` at the next commit of `uow`.
void save_view(UnitOfWork& uow, VideoView view);

// Deletes the row of `video_id` at the next commit of `uow` (the record's hiding or removal).
void forget_view(UnitOfWork& uow, std::int64_t video_id);

// Every committed row whose video is in the catalogue, in ascending id order.
std::vector<VideoView> load_views(UnitOfWork& uow);

// The memory of removed records keeps views too, in `removed_views` by the removed file's
// path, beside removed_videos.
const DeclaredTable& removed_views_table();

// At the next commit of `uow`: the row of `video_id`, if any, moves to the memory under
// `file_path` (the cleanup's removal of a record whose file is missing).
void remember_view(UnitOfWork& uow, std::int64_t video_id, const std::string& file_path);

// At the next commit of `uow`, after its inserts: the record at `file_path` takes the views
// remembered under `remembered_path`, and that memory goes.
void restore_view(UnitOfWork& uow, const std::string& remembered_path, const std::string& file_path);

}  // namespace kestrava
