// The selection pass of the generation task, on its own so that it can be measured alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace kestrava {

class CompletionJournal;
class UnitOfWork;

// A record to sample, with the fields the task needs read once, before any commit of the
// task re-reads them.
struct SampleTarget {
  Video video;
  std::int64_t id = 0;
  std::string file_path;
};

// What the selection pass found: the targets, and how many records it passed over for each
// reason.
struct GenerationPlan {
  std::vector<SampleTarget> targets;
  std::size_t missing = 0;          // no path, or no file at it
  std::size_t complete = 0;         // the set was complete already
  std::size_t failed_before = 0;    // the file did not open before and has not changed since
};

// Every record (hidden ones too), in ascending id order: one whose file is missing is passed
// over; an incomplete set makes a target, unless the file did not open at an earlier run and
// still has the size and time it had then (open_failures.h) and `retry_failed` is false; a
// complete set whose has_thumbnail is false is flagged and committed at once, then journaled
// in `journal`; an undecided test or a failed flag commit logs
// "サイズチェックエラー (ID:{id}): {error}" and the pass goes on. No status, no cancel test.
GenerationPlan select_generation_targets(UnitOfWork& uow, CompletionJournal& journal, bool retry_failed = false);

}  // namespace kestrava
