// The selection pass: which videos the generation task samples, flagging complete sets.
#include "thumbnailer/target_selection.h"

#include <exception>
#include <optional>
#include <unordered_map>

#include "common/fs_check.h"
#include "platform/file_stat.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/completed_sets.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

void log_size_check_error(std::int64_t id, const std::string& error) {
  log_msg("サイズチェックエラー (ID:" + std::to_string(id) + "): " + error);
}

// The file still has the size and time it had when it did not open.
bool unchanged_since(const OpenFailure& failure, const std::string& path) {
  const FileStat now = stat_file(path);
  return now.ok && static_cast<std::int64_t>(now.size) == failure.file_size &&
         now.mtime_seconds == failure.mtime_seconds && now.mtime_nanos == failure.mtime_nanos;
}

struct Loaded {
  Video video;
  std::int64_t id;
  std::optional<std::string> file_path;
  bool has_thumbnail;
};

}  // namespace

GenerationPlan select_generation_targets(UnitOfWork& uow, CompletionJournal& journal, bool retry_failed) {
  std::unordered_map<std::int64_t, OpenFailure> failed;
  if (!retry_failed) {
    for (OpenFailure& f : load_open_failures(uow)) failed.emplace(f.video_id, std::move(f));
  }
  // Read what the pass needs before its first commit: after a commit every loaded record
  // would re-read its row at the next access, one query per record.
  std::vector<Loaded> loaded;
  {
    std::vector<Video> videos = uow.all_videos();
    loaded.reserve(videos.size());
    for (Video& v : videos) {
      const VideoRow& row = v.row();
      loaded.push_back({std::move(v), row.id, row.file_path, row.has_thumbnail.value_or(false)});
    }
  }

  GenerationPlan plan;
  for (Loaded& rec : loaded) {
    if (!rec.file_path || !path_exists(*rec.file_path)) {
      ++plan.missing;
      continue;
    }
    const Completeness set = check_thumbnail_set(rec.id);
    switch (set.result) {
      case Completeness::Result::incomplete:
        if (const auto f = failed.find(rec.id); f != failed.end() && unchanged_since(f->second, *rec.file_path)) {
          ++plan.failed_before;
          break;
        }
        plan.targets.push_back({std::move(rec.video), rec.id, std::move(*rec.file_path)});
        break;
      case Completeness::Result::complete:
        ++plan.complete;
        if (rec.has_thumbnail) break;
        try {
          rec.video.set_has_thumbnail(true);
          uow.commit();
          journal.record(rec.id);
        } catch (const std::exception& e) {
          log_size_check_error(rec.id, e.what());
        }
        break;
      case Completeness::Result::undecided:
        log_size_check_error(rec.id, set.error);
        break;
    }
  }
  return plan;
}

}  // namespace kestrava
