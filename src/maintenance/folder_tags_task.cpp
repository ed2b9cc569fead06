// The folder-structure tagging task.
#include <string>
#include <vector>

#include "catalogue/tag_list.h"
#include "maintenance/folder_tags.h"
#include "maintenance/maintenance_routes.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"

namespace kestrava {

namespace {

// Gives each record with a path the tag of its folder below a listed one: with /v listed,
// /v/a/b/x.mp4 yields "フォルダ/a/b". The folder list and path rules are read once, so the whole run
// uses the same ones. Changes gather in the unit of work until the single commit at the end.
void tag_by_folder(UnitOfWork& uow) {
  const std::vector<std::string> folders = read_folder_list(get_video_dir(uow));
  log_msg("▶ フォルダ構造の自動タグ化を開始します...");
  const PathRules rules = native_path_rules();
  std::size_t tagged = 0;
  for (Video& v : uow.all_videos()) {
    if (cancel_requested()) break;
    const std::optional<std::string>& path = v.file_path();
    if (!path || path->empty()) continue;
    // The path rules can throw on two paths that cannot be related; caught per record, this costs
    // that record its tag and the run goes on.
    try {
      const std::optional<std::string> tag = folder_tag_of(*path, folders, rules);
      if (!tag) continue;
      std::optional<std::string> tags = with_tag_added(v.tags(), *tag);
      // No new tag text means nothing to store, so the record stays untouched and uncounted.
      if (!tags) continue;
      v.set_tags(std::move(tags));
      ++tagged;
    } catch (const std::exception& e) {
      log_msg("タグ自動付与エラー (ID:" + std::to_string(v.id()) + "): " + e.what());
    }
  }
  // All tags of the run become durable together, after a cancel too.
  uow.commit();
  log_msg("■ " + std::to_string(tagged) + "件の動画に「フォルダタグ」を付与しました！");
}

}  // namespace

void add_folder_tags_task(const Context& ctx) {
  run_task_frame(ctx, {"フォルダ構造タグ化", "処理中...", 50, ""}, tag_by_folder);
}

}  // namespace kestrava
