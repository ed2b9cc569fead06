// The content fingerprints that tell a file from another of the same size and time: one per
// record (video_fingerprints, keyed by video id) and one per entry of the cleanup's memory
// (removed_fingerprints, keyed by the entry's path). Both are tables of their own beside
// `videos` and `removed_videos`, whose layouts stay as they are; an entry or record without a
// row simply has no fingerprint yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

// The tables' declarations, created at start when missing (store/side_tables.h).
const DeclaredTable& video_fingerprints_table();
const DeclaredTable& removed_fingerprints_table();

// A record's fingerprint holds for the path it was read at: a row left by a record that was
// removed by other means, whose id a new record took, names another path and is not believed.
struct StoredFingerprint {
  std::int64_t video_id = 0;
  std::string file_path;
  std::string fingerprint;
};

// The committed fingerprint of record `video_id`, when it was read at `file_path`.
std::optional<std::string> stored_fingerprint(UnitOfWork& uow, std::int64_t video_id, const std::string& file_path);
// Every committed record fingerprint, by video id.
std::unordered_map<std::int64_t, StoredFingerprint> load_fingerprints(UnitOfWork& uow);
// Stores (replacing) or removes the record's row at the next commit of `uow`.
void save_fingerprint(UnitOfWork& uow, StoredFingerprint row);
void forget_fingerprint(UnitOfWork& uow, std::int64_t video_id);
// At the next commit of `uow`, after its inserts: the record at `file_path` has `fingerprint`
// (for a record added in that commit, whose id is not known before).
void save_fingerprint_at_path(UnitOfWork& uow, const std::string& file_path, const std::string& fingerprint);
// Removes the rows whose record is gone, at the next commit of `uow` (after its deletes).
void drop_orphan_fingerprints(UnitOfWork& uow);

// The committed fingerprint of the memory's entry at `file_path`.
std::optional<std::string> removed_fingerprint(UnitOfWork& uow, const std::string& file_path);
// At the next commit of `uow`: the entry at `file_path` has `fingerprint`, or none when nullopt
// (an entry replacing an older one of the same path never inherits the older one's).
void set_removed_fingerprint(UnitOfWork& uow, const std::string& file_path, const std::optional<std::string>& fingerprint);

}  // namespace kestrava
