// The table `open_failures`: the files that generation could not open, each with the size
// and modification time it had then and the reason, beside `videos` (whose layout stays as
// it is). A file is tried again only when it changed or the user asks; the page lists these
// as the unreadable videos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

struct OpenFailure {
  std::int64_t video_id = 0;
  std::int64_t file_size = 0;      // bytes, when the file did not open
  std::int64_t mtime_seconds = 0;  // its modification time then, since the epoch (UTC)
  std::int64_t mtime_nanos = 0;
  std::string reason;
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& open_failures_table();

// Stores (replacing) the row of `failure.video_id` at the next commit of `uow`.
void note_open_failure(UnitOfWork& uow, const OpenFailure& failure);

// Removes the row of `video_id` (if any) at the next commit of `uow`.
void forget_open_failure(UnitOfWork& uow, std::int64_t video_id);

// Every committed row whose video is in the catalogue, in ascending id order.
std::vector<OpenFailure> load_open_failures(UnitOfWork& uow);

// The same, for the videos in the shown list only (the listing's rule: neither hidden nor
// with a NULL marker).
std::vector<OpenFailure> load_shown_open_failures(UnitOfWork& uow);

}  // namespace kestrava
