// The video_fingerprints and removed_fingerprints tables, written in the commits of the
// records and memory entries they belong to.
#include "store/content_fingerprints.h"

#include "store/records.h"
#include "store/side_table.h"

namespace kestrava {
namespace {

using V = VideoRow;

struct RemovedFingerprint {
  std::string file_path;
  std::string fingerprint;
};

const SideTable<StoredFingerprint>& record_table() {
  static const SideTable<StoredFingerprint> table({
      .name = "video_fingerprints",
      .columns = {side_column<&StoredFingerprint::video_id>("video_id", kNotNull),
                  mirror_column<&StoredFingerprint::file_path, &V::file_path>(kNotNull),
                  side_column<&StoredFingerprint::fingerprint>("fingerprint", kNotNull)},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
  });
  return table;
}

const SideTable<RemovedFingerprint>& removed_table() {
  static const SideTable<RemovedFingerprint> table({
      .name = "removed_fingerprints",
      .columns = {mirror_column<&RemovedFingerprint::file_path, &V::file_path>(kNotNull),
                  side_column<&RemovedFingerprint::fingerprint>("fingerprint", kNotNull)},
      .key = KeyDeclared::with_column,
      .join = {column_name<&V::file_path>, column_name<&V::file_path>},
  });
  return table;
}

}  // namespace

const DeclaredTable& video_fingerprints_table() { return record_table(); }
const DeclaredTable& removed_fingerprints_table() { return removed_table(); }

std::optional<std::string> stored_fingerprint(UnitOfWork& uow, std::int64_t video_id, const std::string& file_path) {
  std::vector<StoredFingerprint> rows =
      record_table().select(uow, "t.video_id = ?", [&](Statement& q) { q.bind(1, video_id); });
  if (rows.empty() || rows.front().file_path != file_path) return std::nullopt;
  return std::move(rows.front().fingerprint);
}

std::unordered_map<std::int64_t, StoredFingerprint> load_fingerprints(UnitOfWork& uow) {
  std::unordered_map<std::int64_t, StoredFingerprint> out;
  for (StoredFingerprint& row : record_table().select(uow, "1", nullptr)) {
    const std::int64_t id = row.video_id;
    out.emplace(id, std::move(row));
  }
  return out;
}

void save_fingerprint(UnitOfWork& uow, StoredFingerprint row) { record_table().save(uow, std::move(row)); }

void forget_fingerprint(UnitOfWork& uow, std::int64_t video_id) { record_table().erase(uow, video_id); }

void save_fingerprint_at_path(UnitOfWork& uow, const std::string& file_path, const std::string& fingerprint) {
  static const std::string insert = [] {
    const auto& cols = record_table().shape().columns;
    return std::string("INSERT OR REPLACE INTO ") + record_table().name() + " (" + cols[0].name + ", " +
           cols[1].name + ", " + cols[2].name + ") SELECT " + kIdColumn + ", " + column_name<&V::file_path> +
           ", ? FROM " + RecordTraits<VideoRow>::table + " WHERE " + column_name<&V::file_path> + " = ?";
  }();
  uow.add_commit_step([file_path, fingerprint](Connection& c) {
    StatementUse q(c.cached(insert));
    q->bind(1, std::string_view(fingerprint));
    q->bind(2, std::string_view(file_path));
    q->run();
  });
}

void drop_orphan_fingerprints(UnitOfWork& uow) { record_table().erase_orphans(uow); }

std::optional<std::string> removed_fingerprint(UnitOfWork& uow, const std::string& file_path) {
  std::vector<RemovedFingerprint> rows = removed_table().select(
      uow, std::string("t.") + column_name<&V::file_path> + " = ?",
      [&](Statement& q) { q.bind(1, std::string_view(file_path)); });
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front().fingerprint);
}

void set_removed_fingerprint(UnitOfWork& uow, const std::string& file_path,
                             const std::optional<std::string>& fingerprint) {
  if (fingerprint) {
    removed_table().save(uow, RemovedFingerprint{file_path, *fingerprint});
  } else {
    removed_table().erase(uow, file_path);
  }
}

}  // namespace kestrava
