// The missing-file cleanup: removes the records of registered files that are gone, with
// their frame images.
#include <string>
#include <vector>

#include "common/fs_check.h"
#include "maintenance/maintenance_routes.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {

namespace {

constexpr const char* kTaskName = "リンク切れ整理";
constexpr std::size_t kReportEvery = 100;

void remove_missing(UnitOfWork& uow) {
  std::vector<Video> videos = uow.all_videos();
  const std::size_t total = videos.size();
  std::size_t removed = 0;
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    if (idx % kReportEvery == 0) {
      set_status(true, kTaskName, std::to_string(idx) + "/" + std::to_string(total),
                 percent_of(idx, total));
    }
    const Video& v = videos[idx];
    // A record without a path names no file, so it counts as missing.
    if (path_exists(v.file_path().value_or(""))) continue;
    const std::int64_t id = v.id();
    try {
      // The cover image stays: only the five frame images go with the record.
      remove_frame_images(id);
      uow.remove(v);
      ++removed;
    } catch (const std::exception& e) {
      log_msg("削除エラー (ID:" + std::to_string(id) + "): " + e.what());
    }
  }
  // One commit for the run, reached after a cancel too.
  uow.commit();
  log_msg("■ 整理完了！存在しない " + std::to_string(removed) + " 件の動画をDBから削除しました。");
}

}  // namespace

void clean_ghost_data_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "DBを解析中...", 0, "▶ リンク切れ整理を開始します..."}, remove_missing);
}

}  // namespace kestrava
