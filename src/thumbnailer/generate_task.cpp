// The generation task: samples every video whose file exists and whose set is incomplete,
// at the fixed positions, filling in durations on the way.
#include "thumbnailer/generate_task.h"

#include <string>
#include <utility>
#include <vector>

#include "store/open_failures.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/completed_sets.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/failed_opens.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/read_ahead.h"
#include "thumbnailer/set_facts.h"
#include "thumbnailer/target_selection.h"
#include "thumbnailer/task_progress.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "サムネイル生成";

// One target, committed before the next one starts. False when the video did not open (or
// is no regular file) or its reading was cancelled: then nothing changes but, for a file that
// did not open, its line and its row (failed_opens.h).
bool sample_target(UnitOfWork& uow, SampleTarget& target, std::int64_t width, const VideoFrames& video,
                   CompletionJournal& journal, SamplingCounts& counts, FailureBatch& failures) {
  SetFacts facts;
  const SampleResult sampled = write_video_frames(video, target.id, width, facts.hooks());
  if (!sampled.written) {
    note_unwritten_set(uow, target.id, target.file_path, sampled.open_error, counts, failures);
    return false;
  }
  const std::optional<double> duration = duration_from(sampled.frame_count, sampled.fps);
  if (duration) target.video.set_duration(*duration);
  target.video.set_has_thumbnail(true);
  facts.store_with(uow, target.id, FactsKept::all, duration ? duration : target.video.duration());
  forget_open_failure(uow, target.id);
  uow.commit();
  failures.committed();
  journal.record(target.id);
  ++counts.made;
  return true;
}

void log_failed_before(std::size_t n) {
  log_msg("  前回開けなかった動画 " + std::to_string(n) +
          " 件は変わっていないため飛ばしました（「失敗したものを再試行」で再度試せます）。");
}

// The lines of a run that found nothing to sample: what keeps the sets from being made, or
// that there is nothing to do.
void log_nothing_to_sample(const GenerationPlan& plan) {
  if (plan.missing == 0 && plan.failed_before == 0) {
    log_msg("■ 生成が必要な動画はありませんでした。");
    return;
  }
  log_msg(counts_line({0, 0, plan.missing, plan.complete}));
  if (plan.failed_before > 0) log_failed_before(plan.failed_before);
  if (plan.missing > 0) {
    log_msg("■ ファイルが見つからない動画が " + std::to_string(plan.missing) +
            " 件あります。フォルダが接続されているか確認してください。");
  } else {
    log_msg("■ 生成が必要な動画はありませんでした。");
  }
}

void generate_body(UnitOfWork& uow, CompletionJournal& journal, const GenerationOptions& options) {
  const std::int64_t width = get_thumb_size(uow);
  GenerationPlan plan = select_generation_targets(uow, journal, options.retry_failed);
  std::vector<SampleTarget>& targets = plan.targets;
  const std::size_t total = targets.size();
  if (total == 0) {
    log_nothing_to_sample(plan);
    return;
  }
  SamplingCounts counts{0, 0, plan.missing, plan.complete};
  std::vector<std::string> paths;
  paths.reserve(total);
  for (const SampleTarget& t : targets) paths.push_back(t.file_path);
  ReadAhead ahead(std::move(paths), options.reader, cancel_requested);
  FailureBatch failures(uow);
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::size_t i = idx + 1;
    set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
    const VideoFrames video = ahead.take(idx);
    if (!sample_target(uow, targets[idx], width, video, journal, counts, failures)) continue;
    if (progress_line_due(i, total)) {
      log_msg("  ... サムネ生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
    }
  }
  failures.flush();
  log_msg(counts_line(counts));
  if (plan.failed_before > 0) log_failed_before(plan.failed_before);
  log_msg("■ サムネイル生成処理を終了しました。");
}

}  // namespace

void generate_thumbnails_task(const Context& ctx, const GenerationOptions& options) {
  run_task_frame(ctx, {kTaskName, "対象ファイルを確認中...", 0, "▶ サムネイルの作成を開始します..."},
                 [&](UnitOfWork& uow) { generate_body(uow, ctx.completed_sets, options); });
}

void generate_thumbnails_task(const Context& ctx) { generate_thumbnails_task(ctx, GenerationOptions{}); }

}  // namespace kestrava
