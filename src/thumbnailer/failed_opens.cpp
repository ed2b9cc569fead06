// Files that did not open: their line, their row, and the counts line.
#include "thumbnailer/failed_opens.h"

#include "platform/file_stat.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"

namespace kestrava {

void remember_failed_open(UnitOfWork& uow, std::int64_t id, const std::string& path, const std::string& reason) {
  log_msg("  開けません: " + path + ": " + reason);
  const FileStat now = stat_file(path);
  // A file that is gone meanwhile is no file that did not open: the next run says it is missing.
  if (!now.ok) return;
  note_open_failure(uow, {id, static_cast<std::int64_t>(now.size), now.mtime_seconds, now.mtime_nanos, reason});
}

void note_unwritten_set(UnitOfWork& uow, std::int64_t id, const std::string& path, const std::string& open_error,
                        SamplingCounts& counts, FailureBatch& batch) {
  if (open_error.empty()) return;
  ++counts.not_opened;
  remember_failed_open(uow, id, path, open_error);
  batch.noted();
}

void FailureBatch::noted() {
  constexpr std::size_t kBatch = 64;
  if (++waiting_ >= kBatch) flush();
}

void FailureBatch::flush() {
  if (waiting_ == 0) return;
  uow_.commit();
  waiting_ = 0;
}

std::string counts_line(const SamplingCounts& c) {
  return "  作成: " + std::to_string(c.made) + "件 / 開けません: " + std::to_string(c.not_opened) +
         "件 / ファイルなし: " + std::to_string(c.missing) + "件 / 作成済み: " + std::to_string(c.complete) + "件";
}

}  // namespace kestrava
