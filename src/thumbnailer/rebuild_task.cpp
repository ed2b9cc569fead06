// The rebuild task: samples the named videos again, whatever state their sets are in, at the
// fixed or at random positions.
#include <random>
#include <string>
#include <vector>

#include "common/fs_check.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/completed_sets.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/set_facts.h"
#include "thumbnailer/target_selection.h"
#include "thumbnailer/task_progress.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "サムネ再生成";

std::vector<SampleTarget> load_targets(UnitOfWork& uow, const IdList& ids) {
  std::vector<SampleTarget> targets;
  for (Video& v : uow.videos_by_ids(ids)) {
    const VideoRow& row = v.row();
    std::int64_t id = row.id;
    std::string path = row.file_path.value_or("");
    targets.push_back({std::move(v), id, std::move(path)});
  }
  return targets;
}

// One record, committed before the next one starts. False when its file is missing, the
// video did not open (or is no regular file) or its reading was cancelled: then nothing
// changes, and a file that did not open is told in the activity log with its reason.
bool sample_target(UnitOfWork& uow, SampleTarget& target, std::int64_t width, bool is_random, std::mt19937_64& rng,
                   CompletionJournal& journal) {
  if (!path_exists(target.file_path)) return false;
  const auto positions_for = [&](double frame_count) {
    return is_random ? random_positions(frame_count, rng) : fixed_positions(frame_count);
  };
  SetFacts facts;
  const SampleResult sampled = sample_video(target.file_path, target.id, width, positions_for, cancel_requested, facts.hooks());
  if (!sampled.written) {
    if (!sampled.open_error.empty()) log_msg("  開けません: " + target.file_path + ": " + sampled.open_error);
    return false;
  }
  target.video.set_has_thumbnail(true);
  // Frames at random positions are no fingerprint of the video: the duplicate finder compares
  // the frames of the fixed positions, so only those replace the stored hashes.
  facts.store_with(uow, target.id, is_random ? FactsKept::media_only : FactsKept::all,
                   duration_from(sampled.frame_count, sampled.fps));
  uow.commit();
  journal.record(target.id);
  return true;
}

}  // namespace

void rebuild_thumbnails_task(const Context& ctx, IdList video_ids, bool is_random) {
  run_task_frame(ctx, {kTaskName, "準備中...", 0, ""}, [&](UnitOfWork& uow) {
    const std::int64_t width = get_thumb_size(uow);
    std::vector<SampleTarget> targets = load_targets(uow, video_ids);
    const std::size_t total = targets.size();
    log_msg("▶ " + std::to_string(total) + "件のサムネイル再生成を開始します...");
    std::mt19937_64 rng = unseeded_generator();
    for (std::size_t idx = 0; idx < total; ++idx) {
      if (cancel_requested()) break;
      const std::size_t i = idx + 1;
      set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
      if (!sample_target(uow, targets[idx], width, is_random, rng, ctx.completed_sets)) continue;
      if (progress_line_due(i, total)) {
        log_msg("  ... サムネ再生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
      }
    }
    log_msg("■ サムネイル再生成処理を終了しました。");
  });
}

}  // namespace kestrava
