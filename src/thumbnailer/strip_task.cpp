// The film strip task: select the videos without a strip, read their strips side by side,
// write each in turn on the task's thread, and tell the counts.
#include "thumbnailer/strip_task.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fs_check.h"
#include "common/path_text.h"
#include "platform/file_ops.h"
#include "store/strip_setting.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/failed_opens.h"
#include "thumbnailer/strip_ahead.h"
#include "thumbnailer/task_progress.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "フィルムストリップ生成";

struct StripTarget {
  std::int64_t id = 0;
  std::string file_path;
};

struct StripPlan {
  std::vector<StripTarget> targets;
  std::size_t missing = 0;   // no path, or no file at it
  std::size_t complete = 0;  // the strip is there
};

StripPlan select_strip_targets(UnitOfWork& uow) {
  StripPlan plan;
  for (const Video& v : uow.videos_by_marker(false)) {
    const std::optional<std::string>& path = v.file_path();
    if (!path || !path_exists(*path)) {
      ++plan.missing;
    } else if (path_exists(strip_image_path(v.id()))) {
      ++plan.complete;
    } else {
      plan.targets.push_back({v.id(), *path});
    }
  }
  return plan;
}

// The bytes go to "{id}.jpg.part" first and are renamed over the strip's name only once
// written whole and closed: a full disk or a crash leaves no half strip for the page to show.
void write_strip(std::int64_t id, const std::vector<unsigned char>& jpeg) {
  const std::string path = strip_image_path(id);
  const std::string part = path + ".part";
  {
    std::ofstream out(path_from_utf8(part), std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
      out.close();
    }
    if (!out) {
      remove_file(part);
      throw std::runtime_error("画像を書き込めません: '" + path + "'");
    }
  }
  if (const std::string error = rename_file(part, path); !error.empty()) {
    remove_file(part);
    throw std::runtime_error("画像を書き込めません: '" + path + "': " + error);
  }
}

void log_end(const SamplingCounts& counts) {
  log_msg(counts_line(counts));
  log_msg("■ フィルムストリップ生成処理を終了しました。");
}

void strips_body(UnitOfWork& uow, const StripOptions& options) {
  const int frames = static_cast<int>(get_strip_frames(uow));
  StripPlan plan = select_strip_targets(uow);
  uow.close();  // the strips are files: the catalogue is not held while they are made
  SamplingCounts counts{0, 0, plan.missing, plan.complete};
  const std::size_t total = plan.targets.size();
  if (total == 0) {
    if (plan.missing == 0) {
      log_msg("■ 生成が必要なフィルムストリップはありませんでした。");
    } else {
      log_end(counts);
    }
    return;
  }
  if (!make_directories(strip_dir())) throw std::runtime_error("フォルダを作れません: '" + strip_dir() + "'");
  std::vector<std::string> paths;
  paths.reserve(total);
  for (const StripTarget& t : plan.targets) paths.push_back(t.file_path);
  StripAhead ahead(std::move(paths), frames, options.reader, cancel_requested,
                   options.in_flight ? options.in_flight : strips_in_flight());
  for (std::size_t idx = 0; idx < total; ++idx) {
    if (cancel_requested()) break;
    const std::size_t i = idx + 1;
    const StripTarget& target = plan.targets[idx];
    set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
    const StripImage strip = ahead.take(idx);
    if (!strip.read) {
      if (strip.open_error.empty()) continue;  // stopped by the cancel
      ++counts.not_opened;
      log_msg("  開けません: " + target.file_path + ": " + strip.open_error);
      continue;
    }
    try {
      write_strip(target.id, strip.jpeg);
      ++counts.made;
    } catch (const std::exception& e) {
      log_msg("フィルムストリップ作成エラー (ID:" + std::to_string(target.id) + "): " + e.what());
    }
    if (progress_line_due(i, total)) {
      log_msg("  ... フィルムストリップ生成中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
    }
  }
  log_end(counts);
}

}  // namespace

void generate_strips_task(const Context& ctx, const StripOptions& options) {
  run_task_frame(ctx, {kTaskName, "対象ファイルを確認中...", 0, "▶ フィルムストリップの作成を開始します..."},
                 [&](UnitOfWork& uow) { strips_body(uow, options); });
}

void generate_strips_task(const Context& ctx) { generate_strips_task(ctx, StripOptions{}); }

}  // namespace kestrava
