// The generation task: samples every video whose file exists and whose set is incomplete,
// at the fixed positions, filling in durations on the way.
#include <string>
#include <vector>

#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/target_selection.h"
#include "thumbnailer/task_progress.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "サムネイル生成";

// One target, committed before the next one starts. False when the video did not open (or
// is no regular file) or its reading was cancelled: then nothing changes.
bool sample_target(UnitOfWork& uow, SampleTarget& target, std::int64_t width) {
  const SampleResult sampled = sample_video(target.file_path, target.id, width, fixed_positions, cancel_requested);
  if (!sampled.written) return false;
  if (auto duration = duration_from(sampled.frame_count, sampled.fps)) target.video.set_duration(*duration);
  target.video.set_has_thumbnail(true);
  uow.commit();
  return true;
}

void generate_body(UnitOfWork& uow) {
  const std::int64_t width = get_thumb_size(uow);
  std::vector<SampleTarget> targets = select_generation_targets(uow);
  const std::size_t total = targets.size();
  if (total == 0) {
    log_msg("■ 生成が必要な動画はありませんでした。");
    return;
  }
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::size_t i = idx + 1;
    set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
    if (!sample_target(uow, targets[idx], width)) continue;
    if (progress_line_due(i, total)) {
      log_msg("  ... サムネ生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
    }
  }
  log_msg("■ サムネイル生成処理を終了しました。");
}

}  // namespace

void generate_thumbnails_task() {
  run_task_frame({kTaskName, "対象ファイルを確認中...", 0, "▶ サムネイルの作成を開始します..."}, generate_body);
}

}  // namespace kestrava
