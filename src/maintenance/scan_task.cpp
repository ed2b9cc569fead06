// The folder scan task.
#include "maintenance/scan_task.h"

#include <array>
#include <string>
#include <unordered_set>

#include "common/fs_check.h"
#include "maintenance/file_status.h"
#include "maintenance/folder_walk.h"
#include "maintenance/maintenance_routes.h"
#include "platform/paths.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"

namespace kestrava {

namespace {

constexpr const char* kTaskName = "動画スキャン";
constexpr std::size_t kBatch = 100;

constexpr std::array<std::string_view, 7> kVideoSuffixes = {".mp4", ".avi", ".mkv", ".wmv",
                                                            ".mov", ".ts",  ".m2ts"};

// The tail of a name lower-cased as far as the suffix test needs: ASCII letters, and the
// Kelvin sign, the one character outside ASCII whose lower case is an ASCII letter of a
// suffix.
std::string lowered_tail(std::string_view name) {
  constexpr std::size_t kLongest = 5 * 3;  // ".m2ts" of characters up to three bytes each
  if (name.size() > kLongest) name.remove_prefix(name.size() - kLongest);
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (name.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out += 'k';
      i += 2;
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

class FolderScan {
 public:
  FolderScan(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled)
      : uow_(uow), clock_(clock), cancelled_(cancelled) {}

  void run() {
    for (const std::string& folder : read_folder_list(get_video_dir(uow_))) {
      if (!path_exists(folder)) {
        log_msg("⚠️ スキップ: フォルダが見つかりません -> " + folder);
        continue;
      }
      log_msg("📁 検索中: " + folder);
      walk_folder_tree(folder, cancelled_,
                       [this](const std::string& dir, const std::string& name) { visit(dir, name); });
      if (cancelled_()) break;
    }
    commit();
    log_msg("■ スキャン終了！ 新規追加: " + std::to_string(added_) + "件");
  }

 private:
  void visit(const std::string& dir, const std::string& name) {
    if (!has_video_suffix(name)) return;
    std::string path = native::join(dir, name);
    // The look-up sees committed records only, so a path met again within one batch
    // (a folder listed twice, or inside another listed folder) is caught here; otherwise
    // the batch would end on the uniqueness of file_path and be lost.
    if (added_since_commit_.contains(path)) return;
    if (uow_.find_video_by_path(path)) return;
    const FileStatus st = file_status_or_fallback(path, name, clock_);
    Video v = uow_.add_video();
    v.set_filename(name);
    v.set_file_path(path);
    v.set_file_size(st.size);
    v.set_file_mtime(st.mtime);
    added_since_commit_.insert(std::move(path));
    ++added_;
    if (added_ % kBatch == 0) {
      const std::string count = std::to_string(added_);
      set_status(true, kTaskName, count + " 件追加...", 50);
      log_msg("  ... 実行中 (" + count + " 件を新規追加)");
      commit();
    }
  }

  void commit() {
    uow_.commit();
    added_since_commit_.clear();
  }

  UnitOfWork& uow_;
  const Clock& clock_;
  const std::function<bool()>& cancelled_;
  std::unordered_set<std::string> added_since_commit_;
  std::size_t added_ = 0;
};

}  // namespace

bool has_video_suffix(std::string_view name) {
  const std::string tail = lowered_tail(name);
  for (std::string_view suffix : kVideoSuffixes) {
    if (tail.ends_with(suffix)) return true;
  }
  return false;
}

void scan_video_folders(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled) {
  FolderScan(uow, clock, cancelled).run();
}

void scan_directory_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "フォルダを確認中...", 0, "▶ スキャンを開始します..."},
                 [&ctx](UnitOfWork& uow) { scan_video_folders(uow, ctx.clock, [] { return cancel_requested(); }); });
}

}  // namespace kestrava
