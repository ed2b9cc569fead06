// The open_failures table: one row per video id, written in the commit that follows the
// failed open, removed in the commit of a set made from the file, and when its record goes.
#include "store/open_failures.h"

#include "store/side_table.h"

namespace kestrava {
namespace {

const SideTable<OpenFailure>& failures_table() {
  static const SideTable<OpenFailure> table({
      .name = "open_failures",
      .columns = {side_column<&OpenFailure::video_id>("video_id", kNotNull),
                  side_column<&OpenFailure::file_size>("file_size", kNotNull),
                  side_column<&OpenFailure::mtime_seconds>("mtime_seconds", kNotNull),
                  side_column<&OpenFailure::mtime_nanos>("mtime_nanos", kNotNull),
                  side_column<&OpenFailure::reason>("reason", kNotNull)},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

// A catalogue opened while it could not be written has no such table yet: it remembers no
// failure, and taking a video out of it must not fail for a row it cannot have.
bool present(Connection& c) { return c.table_exists(failures_table().name()); }

}  // namespace

const DeclaredTable& open_failures_table() { return failures_table(); }

void note_open_failure(UnitOfWork& uow, const OpenFailure& failure) { failures_table().save(uow, failure); }

void forget_open_failure(UnitOfWork& uow, std::int64_t video_id) {
  uow.add_commit_step([video_id](Connection& c) {
    if (!present(c)) return;
    StatementUse q(c.cached("DELETE FROM open_failures WHERE video_id = ?"));
    q->bind(1, video_id);
    q->run();
  });
}

std::vector<OpenFailure> load_open_failures(UnitOfWork& uow) {
  if (!present(uow.connection())) return {};
  return failures_table().load_joined(uow);
}

std::vector<OpenFailure> load_shown_open_failures(UnitOfWork& uow) {
  if (!present(uow.connection())) return {};
  static const std::string shown = marker_condition(MarkerList::shown, "v.");
  return failures_table().load_joined(uow, shown);
}

}  // namespace kestrava
