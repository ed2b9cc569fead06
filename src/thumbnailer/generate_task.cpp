// The generation task: samples every video whose file exists and whose set is incomplete,
// at the fixed positions, filling in durations on the way.
#include <atomic>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

constexpr const char* kTaskName = "サムネイル生成";

// One target, committed before the next one starts. False when the video did not open (or
// is no regular file) or its reading was cancelled: then nothing changes, and a file that did
// not open is told in the activity log with its reason (every run tries it again).
bool sample_target(UnitOfWork& uow, SampleTarget& target, std::int64_t width, const VideoFrames& video,
                   CompletionJournal& journal) {
  SetFacts facts;
  const SampleResult sampled = write_video_frames(video, target.id, width, facts.hooks());
  if (!sampled.written) {
    if (!sampled.open_error.empty()) log_msg("  開けません: " + target.file_path + ": " + sampled.open_error);
    return false;
  }
  const std::optional<double> duration = duration_from(sampled.frame_count, sampled.fps);
  if (duration) target.video.set_duration(*duration);
  target.video.set_has_thumbnail(true);
  facts.store_with(uow, target.id, FactsKept::all, duration ? duration : target.video.duration());
  uow.commit();
  journal.record(target.id);
  return true;
}

// The next targets' frames, read on threads of their own while the task writes and commits
// the one before: several videos in flight. Only reading happens there; every write, commit,
// status and log line stays on the task's thread, in order. Leaving stops the reads in flight
// and waits for them.
class ReadAhead {
 public:
  explicit ReadAhead(const std::vector<SampleTarget>& targets) : targets_(targets) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    abandoned_ = true;
    for (auto& f : pending_) f.wait();
  }
  // Target idx's frames, keeping the reads of the ones after it going.
  VideoFrames take(std::size_t idx) {
    while (next_ < targets_.size() && next_ <= idx + depth()) start(targets_[next_++].file_path);
    VideoFrames video = pending_.front().get();
    pending_.pop_front();
    return video;
  }

 private:
  // Reads beyond the one being written: a frame-threaded decoder keeps many processors busy
  // only in long runs, so between seeks their time goes to the next videos (measured: two
  // ahead on 16 processors; one is as good as more on few).
  static std::size_t depth() { return std::thread::hardware_concurrency() >= 8 ? 2 : 1; }
  void start(const std::string& path) {
    pending_.push_back(std::async(std::launch::async, [this, path] {
      return read_video_frames(path, fixed_positions, [this] { return abandoned_ || cancel_requested(); });
    }));
  }
  const std::vector<SampleTarget>& targets_;
  std::size_t next_ = 0;
  std::atomic<bool> abandoned_{false};
  std::deque<std::future<VideoFrames>> pending_;
};

void generate_body(UnitOfWork& uow, CompletionJournal& journal) {
  const std::int64_t width = get_thumb_size(uow);
  std::vector<SampleTarget> targets = select_generation_targets(uow, journal);
  const std::size_t total = targets.size();
  if (total == 0) {
    log_msg("■ 生成が必要な動画はありませんでした。");
    return;
  }
  ReadAhead ahead(targets);
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::size_t i = idx + 1;
    set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
    const VideoFrames video = ahead.take(idx);
    if (!sample_target(uow, targets[idx], width, video, journal)) continue;
    if (progress_line_due(i, total)) {
      log_msg("  ... サムネ生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
    }
  }
  log_msg("■ サムネイル生成処理を終了しました。");
}

}  // namespace

void generate_thumbnails_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "対象ファイルを確認中...", 0, "▶ サムネイルの作成を開始します..."},
                 [&ctx](UnitOfWork& uow) { generate_body(uow, ctx.completed_sets); });
}

}  // namespace kestrava
