// What the generation and the rebuild do with a file that did not open, and the counts
// their last lines tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrava {

class UnitOfWork;

// Logs "  開けません: {path}: {reason}" and remembers the file with the size and time it has
// now (open_failures.h) at the next commit of `uow`, so that the next run passes it over until
// it changes.
void remember_failed_open(UnitOfWork& uow, std::int64_t id, const std::string& path, const std::string& reason);

// The failures noted since the last commit, committed in batches: a folder of files that do
// not open makes a commit per batch, not per file (each commit briefly holds the catalogue
// against the listing's readers). One lost to a crash is only tried again.
class FailureBatch {
 public:
  explicit FailureBatch(UnitOfWork& uow) : uow_(uow) {}
  // After remember_failed_open(): commits once enough are waiting.
  void noted();
  // After a commit of the task's own, which took the waiting ones with it.
  void committed() { waiting_ = 0; }
  // Commits what is waiting (at the end of the run, cancelled or not).
  void flush();

 private:
  UnitOfWork& uow_;
  std::size_t waiting_ = 0;
};

// What a sampling task did, for its last lines.
struct SamplingCounts {
  std::size_t made = 0;
  std::size_t not_opened = 0;
  std::size_t missing = 0;
  std::size_t complete = 0;
};

// A set that was not written: for a file that did not open (`open_error` not empty), its
// line, its row, its count and its place in `batch`; a read that was cancelled counts nothing.
void note_unwritten_set(UnitOfWork& uow, std::int64_t id, const std::string& path, const std::string& open_error,
                        SamplingCounts& counts, FailureBatch& batch);

// "  作成: 12件 / 開けません: 1件 / ファイルなし: 3件 / 作成済み: 80件"
std::string counts_line(const SamplingCounts& counts);

}  // namespace kestrava
