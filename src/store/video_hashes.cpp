// The video_hashes table.
#include "store/video_hashes.h"

#include <bit>

#include "store/bind_optional.h"
#include "store/database.h"
#include "store/sqlite.h"

namespace kestrava {
namespace {

// Hashes are unsigned 64-bit values kept in SQLite's signed INTEGER by their bits.
std::int64_t to_column(std::uint64_t h) { return std::bit_cast<std::int64_t>(h); }
// The inverse of to_column: a column holding -1 comes back as 0xFFFFFFFFFFFFFFFF. A hash with its
// top bit set therefore looks negative in the database, yet loses nothing.
std::uint64_t from_column(std::int64_t v) { return std::bit_cast<std::uint64_t>(v); }

}  // namespace

void create_video_hashes_table(Connection& conn) {
  if (conn.table_exists("video_hashes")) return;
  conn.exec(
      "CREATE TABLE video_hashes (video_id INTEGER NOT NULL, hash1 INTEGER NOT NULL, "
      "hash2 INTEGER NOT NULL, hash3 INTEGER NOT NULL, hash4 INTEGER NOT NULL, "
      "hash5 INTEGER NOT NULL, duration FLOAT, PRIMARY KEY (video_id))");
}

void save_frame_hashes(Database& db, const FrameHashes& hashes) {
  auto conn = db.acquire();
  save_frame_hashes(*conn, hashes);
}

void save_frame_hashes(Connection& conn, const FrameHashes& hashes) {
  // REPLACE deletes an existing row with this video_id and inserts a new one, so nothing of the
  // earlier hashes or duration is merged in.
  StatementUse q(conn.cached(
      "INSERT OR REPLACE INTO video_hashes (video_id, hash1, hash2, hash3, hash4, hash5, duration) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)"));
  q->bind(1, hashes.video_id);
  // Parameter 1 is the id, so frames[0] goes to parameter 2 and frames[4] to 6, which leaves 7 for
  // the duration.
  for (int i = 0; i < 5; ++i) q->bind(i + 2, to_column(hashes.frames[i]));
  bind_optional(*q, 7, hashes.duration);
  q->run();
}

std::vector<FrameHashes> load_catalogue_hashes(Database& db) {
  auto conn = db.acquire();
  // A duration of 0 counts as unknown: a stored 0 beside a video duration of 93.5 yields 93.5, and
  // NULL results when neither is usable. The IS NULL test is needed because NULL != 'ignored' is
  // not true in SQL, which would leave out videos without a marker.
  StatementUse q(conn->cached(
      "SELECT h.video_id, h.hash1, h.hash2, h.hash3, h.hash4, h.hash5, "
      "COALESCE(NULLIF(h.duration, 0), NULLIF(v.duration, 0)) "
      "FROM video_hashes h JOIN videos v ON v.id = h.video_id "
      "WHERE v.comment3 IS NULL OR v.comment3 != 'ignored' ORDER BY h.video_id"));
  std::vector<FrameHashes> rows;
  while (q->step()) {
    FrameHashes row;
    row.video_id = q->column_int64(0);
    for (int i = 0; i < 5; ++i) row.frames[i] = from_column(q->column_int64(i + 1));
    if (!q->is_null(6)) row.duration = q->column_double(6);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::int64_t> videos_without_hashes(Database& db) {
  auto conn = db.acquire();
  // The LEFT JOIN gives a video without a hash row a NULL h.video_id, and the WHERE keeps just
  // those.
  StatementUse q(conn->cached(
      "SELECT v.id FROM videos v LEFT JOIN video_hashes h ON h.video_id = v.id "
      "WHERE h.video_id IS NULL AND v.has_thumbnail = 1 ORDER BY v.id"));
  std::vector<std::int64_t> ids;
  while (q->step()) ids.push_back(q->column_int64(0));
  return ids;
}

void drop_orphan_hashes(Database& db) {
  auto conn = db.acquire();
  // With an empty videos table NOT IN holds for every row, so this empties video_hashes.
  conn->exec("DELETE FROM video_hashes WHERE video_id NOT IN (SELECT id FROM videos)");
}

}  // namespace kestrava
