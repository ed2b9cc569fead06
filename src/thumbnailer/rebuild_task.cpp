// The rebuild task: samples the named videos again, whatever state their sets are in, at the
// fixed or at random positions.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/fs_check.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/completed_sets.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "store/open_failures.h"
#include "thumbnailer/failed_opens.h"
#include "thumbnailer/generate_task.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/set_facts.h"
#include "thumbnailer/video_probe.h"
#include "thumbnailer/target_selection.h"
#include "thumbnailer/task_progress.h"
#include "thumbnailer/thumbnail_routes.h"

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
// video did not open (or is no regular file, or its reader failed) or its reading was
// cancelled: then nothing changes but, for a file that did not open, its line and its row
// (failed_opens.h).
bool sample_target(UnitOfWork& uow, SampleTarget& target, std::int64_t width, bool is_random, std::mt19937_64& rng,
                   const FrameReader& reader, CompletionJournal& journal, SamplingCounts& counts,
                   FailureBatch& failures) {
  if (!path_exists(target.file_path)) {
    ++counts.missing;
    return false;
  }
  const PositionsFor positions_for = [&](double frame_count) {
    return is_random ? random_positions(frame_count, rng) : fixed_positions(frame_count);
  };
  SetFacts facts;
  const VideoFrames video = read_frames_guarded(reader, target.file_path, positions_for, cancel_requested);
  const SampleResult sampled = write_video_frames(video, target.id, width, facts.hooks());
  if (!sampled.written) {
    note_unwritten_set(uow, target.id, target.file_path, sampled.open_error, counts, failures);
    return false;
  }
  target.video.set_has_thumbnail(true);
  // Frames at random positions are no fingerprint of the video: the duplicate finder compares
  // the frames of the fixed positions, so only those replace the stored hashes.
  facts.store_with(uow, target.id, is_random ? FactsKept::media_only : FactsKept::all,
                   duration_from(sampled.frame_count, sampled.fps));
  forget_open_failure(uow, target.id);
  uow.commit();
  failures.committed();
  journal.record(target.id);
  ++counts.made;
  return true;
}

}  // namespace

void rebuild_thumbnails_task(const Context& ctx, IdList video_ids, bool is_random, const FrameReader& reader) {
  run_task_frame(ctx, {kTaskName, "準備中...", 0, ""}, [&](UnitOfWork& uow) {
    const std::int64_t width = get_thumb_size(uow);
    std::vector<SampleTarget> targets = load_targets(uow, video_ids);
    const std::size_t total = targets.size();
    log_msg("▶ " + std::to_string(total) + "件のサムネイル再生成を開始します...");
    std::mt19937_64 rng = unseeded_generator();
    // A rebuild makes every set it is given: none counts as complete already.
    SamplingCounts counts;
    FailureBatch failures(uow);
    for (std::size_t idx = 0; idx < total; ++idx) {
      if (cancel_requested()) break;
      const std::size_t i = idx + 1;
      set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
      if (!sample_target(uow, targets[idx], width, is_random, rng, reader, ctx.completed_sets, counts, failures)) continue;
      if (progress_line_due(i, total)) {
        log_msg("  ... サムネ再生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
      }
    }
    failures.flush();
    log_msg(counts_line(counts));
    log_msg("■ サムネイル再生成処理を終了しました。");
  });
}

void rebuild_thumbnails_task(const Context& ctx, IdList video_ids, bool is_random) {
  rebuild_thumbnails_task(ctx, std::move(video_ids), is_random, read_video_frames);
}

}  // namespace kestrava
