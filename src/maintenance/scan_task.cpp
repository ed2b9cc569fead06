// The folder scan task.
#include "maintenance/scan_task.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/fs_check.h"
#include "maintenance/content_fingerprint.h"
#include "maintenance/file_status.h"
#include "maintenance/folder_walk.h"
#include "maintenance/listed_folders.h"
#include "maintenance/maintenance_routes.h"
#include "maintenance/move_candidates.h"
#include "platform/folder_probe.h"
#include "platform/paths.h"
#include "store/content_fingerprints.h"
#include "store/folder_devices.h"
#include "store/removed_videos.h"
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

// A new file met by the walk, with its status.
struct NewFile {
  std::string name, path;
  FileStatus status;
  std::string key;  // size and time; empty when the status could not be read
  // Read once, and only when the file matches a record or a memory entry on size and time
  // (or a memory entry on its path): outer nullopt when not read yet.
  mutable std::optional<std::optional<std::string>> fingerprint;

  const std::optional<std::string>& content() const {
    if (!fingerprint) fingerprint = content_fingerprint(path);
    return *fingerprint;
  }
};

class FolderScan {
 public:
  FolderScan(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled)
      : uow_(uow), clock_(clock), cancelled_(cancelled), candidates_(uow.connection()), memory_(uow) {}

  // `only`: the listed folders to walk; nullopt: all of them.
  void run(const std::optional<std::vector<std::string>>& only = std::nullopt) {
    for (const std::string& folder : read_folder_list(get_video_dir(uow_))) {
      if (only && std::find(only->begin(), only->end(), folder) == only->end()) continue;
      if (!path_exists(folder)) {
        log_msg("⚠️ スキップ: フォルダが見つかりません -> " + folder);
        continue;
      }
      log_msg("📁 検索中: " + folder);
      const FolderProbe probe = probe_folder(folder);
      const bool walked = walk_folder_tree(
          folder, cancelled_, [this](const std::string& dir, const std::string& name) { visit(dir, name); },
          [](const std::string& dir, const std::string& reason) {
            log_msg("  フォルダを読めません: " + dir + ": " + reason);
          });
      if (walked) keep_device(folder, probe);
      if (cancelled_()) break;
    }
    settle_held_back();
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
    if (taken_since_commit_.contains(path) || held_back_paths_.contains(path)) return;
    if (uow_.find_video_by_path(path)) return;
    FileStatus status = file_status_or_fallback(path, name, clock_);
    NewFile file{name, std::move(path), std::move(status), {}, {}};
    if (file.status.ok && !candidates_.empty()) {
      file.key = size_time_key(file.status.size, format_db_time(file.status.mtime));
    }
    // A file that may be a moved one waits for the end of the walk: only then is it known
    // whether it is the only new file with its size and time.
    if (!file.key.empty() && candidates_.any(file.key)) {
      ++held_back_keys_[file.key];
      held_back_paths_.insert(file.path);
      held_back_.push_back(std::move(file));
      return;
    }
    add(file);
  }

  // The held-back files in walk order: the unique one of its size and time takes over the
  // unique record of that size and time whose file is gone; every other one is added.
  void settle_held_back() {
    for (const NewFile& file : held_back_) {
      if (held_back_keys_[file.key] == 1 && move_into(file)) continue;
      // Registered meanwhile (by another scan, say): neither a move nor a new record.
      if (taken_since_commit_.contains(file.path) || uow_.find_video_by_path(file.path)) continue;
      add(file);
    }
  }

  // The device a listed folder was found on, kept when the folder was reachable by the
  // cleanup's rule: an empty mount point scanned while its volume is away keeps the device its
  // records were found on.
  void keep_device(const std::string& folder, const FolderProbe& probe) {
    if (!devices_) devices_ = load_folder_devices(uow_);
    const auto known = devices_->find(folder);
    const std::optional<std::uint64_t> scanned_on =
        known == devices_->end() ? std::nullopt : std::optional(known->second);
    if (!folder_reachability(folder, probe, scanned_on).reachable || scanned_on == probe.device) return;
    save_folder_device(uow_, folder, probe.device);
    (*devices_)[folder] = probe.device;
  }

  // True when the file was taken care of (moved, or found registered meanwhile).
  bool move_into(const NewFile& file) {
    const std::optional<VideoKey> from = candidates_.single_missing(file.key);
    if (!from || moved_ids_.contains(from->id)) return false;
    if (taken_since_commit_.contains(file.path) || uow_.find_video_by_path(file.path)) return true;
    std::optional<Video> v = uow_.find_video(from->id);
    if (!v || v->file_path() != from->file_path) return false;
    // Size and time are no identity: a record known by its content moves only to that content.
    // One never fingerprinted has nothing to tell it by and moves as before; it is known by
    // the new file's content from now on.
    const std::optional<std::string> known = stored_fingerprint(uow_, from->id, from->file_path);
    if (known && file.content() != known) return false;
    if (file.content()) save_fingerprint(uow_, {from->id, file.path, *file.content()});
    v->set_file_path(file.path);
    v->set_filename(file.name);
    moved_ids_.insert(from->id);
    taken_since_commit_.insert(file.path);
    moved_away_since_commit_.insert(from->file_path);
    log_msg("移動を検出: " + from->file_path + " -> " + file.path);
    return true;
  }

  void add(const NewFile& file) {
    // The batch writes its inserts before its updates: a new record at a path a moved record
    // leaves in the same batch would meet the old path still in the table.
    if (moved_away_since_commit_.contains(file.path)) commit();
    Video v = uow_.add_video();
    v.set_filename(file.name);
    v.set_file_path(file.path);
    v.set_file_size(file.status.size);
    v.set_file_mtime(file.status.mtime);
    restore_remembered(file);
    taken_since_commit_.insert(file.path);
    ++added_;
    if (added_ % kBatch == 0) {
      const std::string count = std::to_string(added_);
      set_status(true, kTaskName, count + " 件追加...", 50);
      log_msg("  ... 実行中 (" + count + " 件を新規追加)");
      commit();
    }
  }

  // A file whose record the cleanup removed gets back what the user had made of it, in the
  // commit that stores the new record.
  void restore_remembered(const NewFile& file) {
    if (memory_.empty()) return;
    const std::string mtime = file.status.ok ? format_db_time(file.status.mtime) : std::string();
    // An entry that kept its record's content is given only to that content. One without it
    // (its record was never fingerprinted, or an earlier version made it) is given back only at
    // its own path, where a drive plugged in again puts it, never by size and time elsewhere.
    std::optional<RemovedVideo> entry =
        memory_.take(file.path, file.status.size, mtime, [&](const RemovedVideo& e, bool at_its_path) {
          return e.fingerprint ? file.content() == e.fingerprint : at_its_path;
        });
    if (!entry) return;
    if (file.content()) save_fingerprint_at_path(uow_, file.path, *file.content());
    restore_removed(uow_, file.path, std::move(*entry));
    log_msg("以前の情報を復元: " + file.path);
  }

  void commit() {
    uow_.commit();
    taken_since_commit_.clear();
    moved_away_since_commit_.clear();
  }

  UnitOfWork& uow_;
  const Clock& clock_;
  const std::function<bool()>& cancelled_;
  MoveCandidates candidates_;
  RemovedMemory memory_;
  std::unordered_set<std::string> taken_since_commit_;       // paths added or moved into
  std::unordered_set<std::string> moved_away_since_commit_;  // old paths of moved records
  std::vector<NewFile> held_back_;
  std::unordered_set<std::string> held_back_paths_;
  std::unordered_map<std::string, int> held_back_keys_;
  std::unordered_set<std::int64_t> moved_ids_;
  std::optional<std::unordered_map<std::string, std::uint64_t>> devices_;  // read at the first folder kept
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

void scan_listed_folders(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled,
                         const std::vector<std::string>& only) {
  FolderScan(uow, clock, cancelled).run(only);
}

void scan_directory_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "フォルダを確認中...", 0, "▶ スキャンを開始します..."},
                 [&ctx](UnitOfWork& uow) { scan_video_folders(uow, ctx.clock, [] { return cancel_requested(); }); });
}

void scan_folder_task(const Context& ctx, const std::vector<std::string>& folders) {
  run_task_frame(ctx, {kTaskName, "フォルダを確認中...", 0, "▶ スキャンを開始します..."}, [&](UnitOfWork& uow) {
    scan_listed_folders(uow, ctx.clock, [] { return cancel_requested(); }, folders);
  });
}

}  // namespace kestrava
