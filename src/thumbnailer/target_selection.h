// The selection pass of the generation task, on its own so that it can be measured alone.
#pragma once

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

// Every record (hidden ones too), in ascending id order: one whose file is missing is passed
// over; an incomplete set makes a target; a complete set whose has_thumbnail is false is
// flagged and committed at once, then journaled in `journal`; an undecided test or a
// failed flag commit logs "サイズチェックエラー (ID:{id}): {error}" and the pass goes on. No
// status, no cancel test.
std::vector<SampleTarget> select_generation_targets(UnitOfWork& uow, CompletionJournal& journal);

}  // namespace kestrava
