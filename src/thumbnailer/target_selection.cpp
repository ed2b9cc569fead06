// The selection pass: which videos the generation task samples, flagging complete sets.
#include "thumbnailer/target_selection.h"

#include <exception>
#include <optional>

#include "common/fs_check.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/completed_sets.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

void log_size_check_error(std::int64_t id, const std::string& error) {
  log_msg("サイズチェックエラー (ID:" + std::to_string(id) + "): " + error);
}

struct Loaded {
  Video video;
  std::int64_t id;
  std::optional<std::string> file_path;
  bool has_thumbnail;
};

}  // namespace

std::vector<SampleTarget> select_generation_targets(UnitOfWork& uow, CompletionJournal& journal) {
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

  std::vector<SampleTarget> targets;
  for (Loaded& rec : loaded) {
    if (!rec.file_path || !path_exists(*rec.file_path)) continue;
    const Completeness set = check_thumbnail_set(rec.id);
    switch (set.result) {
      case Completeness::Result::incomplete:
        targets.push_back({std::move(rec.video), rec.id, std::move(*rec.file_path)});
        break;
      case Completeness::Result::complete:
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
  return targets;
}

}  // namespace kestrava
