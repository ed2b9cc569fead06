// The missing-file cleanup: removes the records of registered files that are gone, with
// their frame images, and remembers what the user made of each in the same transaction.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "common/fs_check.h"
#include "maintenance/listed_folders.h"
#include "maintenance/maintenance_routes.h"
#include "store/content_fingerprints.h"
#include "store/folder_devices.h"
#include "store/open_failures.h"
#include "store/removed_videos.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "store/video_views.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {

namespace {

constexpr const char* kTaskName = "リンク切れ整理";
constexpr std::size_t kReportEvery = 100;

// keep_unreachable: records under a listed folder that cannot be reached now (a drive not
// plugged in, an unmounted volume, a folder the program may not read) and records whose file
// cannot be examined are left alone, as if their files were there.
void remove_missing(UnitOfWork& uow, bool keep_unreachable, const Clock& clock) {
  std::vector<ListedFolder> folders;
  if (keep_unreachable) folders = listed_folders_now(read_folder_list(get_video_dir(uow)), load_folder_devices(uow));
  std::optional<std::unordered_map<std::int64_t, StoredFingerprint>> fingerprints;  // read at the first removal
  std::vector<Video> videos = uow.all_videos();
  const std::size_t total = videos.size();
  std::size_t removed = 0;
  std::vector<RemovedVideo> remembered;
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    if (idx % kReportEvery == 0) {
      set_status(true, kTaskName, std::to_string(idx) + "/" + std::to_string(total),
                 percent_of(idx, total));
    }
    const Video& v = videos[idx];
    // A record without a path names no file, so it counts as missing.
    const std::string& path = v.file_path() ? *v.file_path() : std::string();
    const Presence presence = path_presence(path);
    if (presence == Presence::present) continue;
    if (keep_unreachable && (presence == Presence::unknown || under_unreachable_folder(path, folders))) continue;
    const std::int64_t id = v.id();
    try {
      // Taken first: a record whose row cannot be read is neither removed nor remembered.
      std::optional<RemovedVideo> entry;
      if (v.file_path()) {
        entry = removed_entry_of(v.row());
        if (!fingerprints) fingerprints = load_fingerprints(uow);
        // The memory keeps the content the record was known by, where it held for this path.
        if (auto f = fingerprints->find(id); f != fingerprints->end() && f->second.file_path == path)
          entry->fingerprint = f->second.fingerprint;
      }
      // The cover image stays: only the five frame images and the film strip go with the record.
      remove_frame_images(id);
      remove_strip_image(id);
      forget_open_failure(uow, id);
      // The memory keeps the views where it keeps the rest.
      if (entry) remember_view(uow, id, entry->file_path);
      else forget_view(uow, id);
      uow.remove(v);
      ++removed;
      if (entry) remembered.push_back(std::move(*entry));
    } catch (const std::exception& e) {
      log_msg("削除エラー (ID:" + std::to_string(id) + "): " + e.what());
    }
  }
  // The memory is written in the transaction that deletes: a crash leaves either the
  // records or their memory, never neither.
  if (!remembered.empty()) {
    remember_removed(uow, std::move(remembered), clock.now());
  }
  // A removed record's id may be given to the next record registered: its fingerprint goes
  // with it, in the commit that deletes it.
  if (removed > 0) drop_orphan_fingerprints(uow);
  // One commit for the run, reached after a cancel too.
  uow.commit();
  log_msg("■ 整理完了！存在しない " + std::to_string(removed) + " 件の動画をDBから削除しました。");
}

void run_cleanup(const Context& ctx, bool keep_unreachable) {
  run_task_frame(ctx, {kTaskName, "DBを解析中...", 0, "▶ リンク切れ整理を開始します..."},
                 [&ctx, keep_unreachable](UnitOfWork& uow) { remove_missing(uow, keep_unreachable, ctx.clock); });
}

}  // namespace

void clean_ghost_data_task(const Context& ctx) { run_cleanup(ctx, false); }

void clean_ghost_data_keeping_unreachable_task(const Context& ctx) { run_cleanup(ctx, true); }

}  // namespace kestrava
