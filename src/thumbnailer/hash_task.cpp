// The hash task over stored frame sets.
#include "thumbnailer/hash_task.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "store/video_hashes.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "thumbnailer/frame_hashes.h"
#include "thumbnailer/task_progress.h"

namespace kestrava {
namespace {

constexpr const char* kTaskName = "ハッシュ計算";

// Stored sets are read a batch at a time on several threads (decoding the JPEG files is
// nearly all the work); what is logged and stored goes on in id order on the task's thread,
// and each batch is one commit.
constexpr std::size_t kBatch = 64;

}  // namespace

std::vector<StoredSetHashes> read_stored_sets(const std::vector<std::int64_t>& ids, std::size_t from, std::size_t count,
                                              const StoredSetReader& reader) {
  std::vector<StoredSetHashes> out(count);
  std::atomic<std::size_t> next{0};
  // Whatever a read throws stays its record's error: thrown out of a thread, it would end the
  // program.
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      try {
        out[k].hashes = reader(ids[from + k]);
      } catch (const std::exception& e) {
        out[k].error = e.what();
      } catch (...) {
        out[k].error = "不明なエラー";
      }
    }
  };
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> pool;
  try {
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the batch.
  }
  work();
  for (auto& t : pool) t.join();
  return out;
}

namespace {

void hash_body(UnitOfWork& uow, const StoredSetReader& reader) {
  drop_orphan_hashes(uow);
  uow.commit();
  const std::vector<std::int64_t> ids = videos_without_hashes(uow);
  const std::size_t total = ids.size();
  if (total == 0) {
    log_msg("■ ハッシュの計算が必要な動画はありませんでした。");
    return;
  }
  std::size_t made = 0;
  bool cancelled = false;
  for (std::size_t from = 0; from < total && !cancelled; from += kBatch) {
    const std::size_t count = std::min(kBatch, total - from);
    const std::vector<StoredSetHashes> batch = read_stored_sets(ids, from, count, reader);
    std::unordered_map<std::int64_t, std::optional<double>> durations;
    for (Video& v : uow.videos_by_ids({ids.begin() + static_cast<std::ptrdiff_t>(from),
                                       ids.begin() + static_cast<std::ptrdiff_t>(from + count)}))
      durations.emplace(v.id(), v.duration());
    for (std::size_t k = 0; k < count; ++k) {
      if (cancel_requested()) {
        cancelled = true;
        break;
      }
      const std::size_t idx = from + k;
      const std::size_t i = idx + 1;
      const std::int64_t id = ids[idx];
      set_status(true, kTaskName, target_count_text(i, total), percent_of(idx, total));
      const auto found = durations.find(id);
      if (!batch[k].error.empty()) {
        log_msg("ハッシュ計算エラー (ID:" + std::to_string(id) + "): " + batch[k].error);
      } else if (!batch[k].hashes) {
        log_msg("ハッシュ計算スキップ (ID:" + std::to_string(id) + "): 画像がそろっていません");
      } else if (found != durations.end()) {  // a record removed meanwhile is passed over
        const FrameHashes row{id, *batch[k].hashes, found->second};
        save_frame_hashes(uow, row);
        ++made;
      }
      if (progress_line_due(i, total)) {
        log_msg("  ... ハッシュ計算中 (" + std::to_string(i) + " / " + std::to_string(total) + " 件完了)");
      }
    }
    uow.commit();
  }
  log_msg("■ ハッシュ計算を終了しました。(" + std::to_string(made) + " 件)");
}

}  // namespace

LaunchReply start_hashes(const Context& ctx) { return {started_reply(), [ctx] { hash_stored_sets_task(ctx); }}; }

void hash_stored_sets_task(const Context& ctx) { hash_stored_sets_task(ctx, hashes_of_stored_set); }

void hash_stored_sets_task(const Context& ctx, const StoredSetReader& reader) {
  run_task_frame(ctx, {kTaskName, "対象ファイルを確認中...", 0, "▶ 重複判定用のハッシュ計算を開始します..."},
                 [&](UnitOfWork& uow) { hash_body(uow, reader); });
}

}  // namespace kestrava
