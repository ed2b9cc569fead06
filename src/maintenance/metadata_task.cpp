// The metadata refresh: sizes, modification times and missing durations of registered files.
#include <string>
#include <unordered_map>
#include <vector>

#include "common/fs_check.h"
#include "maintenance/content_fingerprint.h"
#include "maintenance/file_status.h"
#include "maintenance/maintenance_routes.h"
#include "store/content_fingerprints.h"
#include "store/unit_of_work.h"
#include "store/video_media.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {

namespace {

constexpr const char* kTaskName = "情報補完";
constexpr std::size_t kReportEvery = 50;

// Brings size and time up to date; true when either changed.
bool refresh_file_status(Video& v, const std::string& path) {
  const FileStatus st = read_file_status(path);
  if (!st.ok) {
    log_msg("メタデータ取得エラー (ID:" + std::to_string(v.id()) + "): " + st.error);
    return false;
  }
  const std::optional<double> size = v.file_size();
  const std::optional<LocalDateTime> mtime = v.file_mtime();
  if (size && *size == st.size && mtime && *mtime == st.mtime) return false;
  v.set_file_size(st.size);
  v.set_file_mtime(st.mtime);
  return true;
}

// What the refresh did, for its last line.
struct RefreshCounts {
  std::size_t filled = 0;      // durations measured
  std::size_t not_opened = 0;  // files whose duration was wanted but that did not open
};

// Measures the duration of a record that has none yet (exactly 0.0); true when it was set.
bool fill_duration(UnitOfWork& uow, Video& v, const std::string& path, RefreshCounts& counts) {
  const std::optional<double> stored = v.duration();
  if (!stored || *stored != 0.0) return false;
  try {
    FileProbe probe = probe_file(path, v.id(), cancel_requested);
    // While the file is open anyway: what it is, stored with this record's commit.
    if (probe.media) save_media_info(uow, *probe.media);
    if (!probe.media && !cancel_requested()) ++counts.not_opened;
    if (!probe.duration) return false;
    v.set_duration(*probe.duration);
    ++counts.filled;
    return true;
  } catch (const VideoModuleMissing&) {
    throw;  // no file can be measured: the refresh ends with this sentence
  } catch (const std::exception& e) {
    log_msg("動画時間取得エラー (ID:" + std::to_string(v.id()) + "): " + e.what());
    ++counts.not_opened;
    return false;
  } catch (...) {
    log_msg("動画時間取得エラー (ID:" + std::to_string(v.id()) + "): 不明なエラー");
    ++counts.not_opened;
    return false;
  }
}

// Keeps the record's content fingerprint while the file is being read anyway (its duration
// measured) or has changed: what lets a later move or a return from the cleanup's memory be
// told from another file of the same size and time. True when a new one was stored.
bool keep_fingerprint(UnitOfWork& uow, const Video& v, const std::string& path,
                      const std::unordered_map<std::int64_t, StoredFingerprint>& known) {
  const std::optional<std::string> now = content_fingerprint(path);
  if (!now) return false;
  const auto it = known.find(v.id());
  if (it != known.end() && it->second.file_path == path && it->second.fingerprint == *now) return false;
  save_fingerprint(uow, {v.id(), path, *now});
  return true;
}

void refresh_all(UnitOfWork& uow) {
  const std::unordered_map<std::int64_t, StoredFingerprint> fingerprints = load_fingerprints(uow);
  std::vector<Video> videos = uow.all_videos();
  const std::size_t total = videos.size();
  const std::string of_total = " / " + std::to_string(total);
  RefreshCounts counts;
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::string position = std::to_string(idx + 1);
    if (idx % kReportEvery == 0) {
      set_status(true, kTaskName, position + of_total + " 件", percent_of(idx, total));
    }
    Video& v = videos[idx];
    // A record without a path names no file, so it counts as missing.
    const std::string path = v.file_path().value_or("");
    if (!path_exists(path)) continue;
    const bool measuring = v.duration() == 0.0;
    bool changed = refresh_file_status(v, path);
    if (changed || measuring) {
      changed = keep_fingerprint(uow, v, path, fingerprints) || changed;
    }
    changed = fill_duration(uow, v, path, counts) || changed;
    // Each changed record is stored by itself, so a cancel or a later failure keeps it.
    if (changed) uow.commit();
    if ((idx + 1) % kReportEvery == 0 || idx + 1 == total) {
      log_msg("  ... 補完処理中 (" + position + of_total + " 件完了)");
    }
  }
  log_msg("  動画時間の補完: " + std::to_string(counts.filled) + "件 / 開けません: " + std::to_string(counts.not_opened) +
          "件");
  log_msg("■ 情報補完処理を終了しました。");
}

}  // namespace

void update_metadata_task(const Context& ctx) {
  run_task_frame(ctx, {kTaskName, "解析中...", 0, "▶ 情報補完を開始します..."}, refresh_all);
}

}  // namespace kestrava
