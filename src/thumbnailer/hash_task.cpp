// The hash task over stored frame sets.
#include "thumbnailer/hash_task.h"

#include <string>
#include <vector>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "store/video_hashes.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/frame_hashes.h"
#include "thumbnailer/task_progress.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "ハッシュ計算";

void hash_body(Database& db, UnitOfWork& uow) {
  drop_orphan_hashes(db);
  const std::vector<std::int64_t> ids = videos_without_hashes(db);
  const std::size_t total = ids.size();
  if (total == 0) {
    log_msg("■ ハッシュの計算が必要な動画はありませんでした。");
    return;
  }
  std::size_t made = 0;
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::size_t i = idx + 1;
    const std::int64_t id = ids[idx];
    set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
    try {
      auto hashes = hashes_of_stored_set(id);
      if (!hashes) {
        log_msg("ハッシュ計算スキップ (ID:" + std::to_string(id) + "): 画像がそろっていません");
      } else {
        std::optional<Video> video = uow.find_video(id);
        if (video) {
          FrameHashes row{id, *hashes, video->duration()};
          save_frame_hashes(db, row);
          ++made;
        }
      }
    } catch (const std::exception& e) {
      log_msg("ハッシュ計算エラー (ID:" + std::to_string(id) + "): " + e.what());
    }
    if (progress_line_due(i, total)) {
      log_msg("  ... ハッシュ計算中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
    }
  }
  log_msg("■ ハッシュ計算を終了しました。(" + std::to_string(made) + " 件)");
}

}  // namespace

LaunchReply start_hashes(const Context& ctx) { return {started_reply(), [ctx] { hash_stored_sets_task(ctx); }}; }

void hash_stored_sets_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "対象ファイルを確認中...", 0, "▶ 重複判定用のハッシュ計算を開始します..."},
                 [&ctx](UnitOfWork& uow) { hash_body(ctx.db, uow); });
}

}  // namespace kestrava
