// The video_media table.
#include "store/video_media.h"

#include "store/bind_optional.h"
#include "store/database.h"
#include "store/sqlite.h"

namespace kestrava {

void create_video_media_table(Connection& conn) {
  // An existing table is left as it is; its columns are not compared with the ones below.
  if (conn.table_exists("video_media")) return;
  conn.exec(
      "CREATE TABLE video_media (video_id INTEGER NOT NULL, width INTEGER, height INTEGER, "
      "fps FLOAT, codec VARCHAR, bit_rate INTEGER, PRIMARY KEY (video_id))");
}

void save_media_info(Database& db, const StoredMedia& info) {
  auto conn = db.acquire();
  save_media_info(*conn, info);
}

void save_media_info(Connection& conn, const StoredMedia& info) {
  // The whole row is replaced, not updated field by field: a width saved earlier is lost when
  // `info` comes without one.
  StatementUse q(conn.cached(
      "INSERT OR REPLACE INTO video_media (video_id, width, height, fps, codec, bit_rate) "
      "VALUES (?, ?, ?, ?, ?, ?)"));
  q->bind(1, info.video_id);
  bind_optional(*q, 2, info.width);
  bind_optional(*q, 3, info.height);
  bind_optional(*q, 4, info.fps);
  bind_optional(*q, 5, info.codec);
  bind_optional(*q, 6, info.bit_rate);
  q->run();
}

std::vector<StoredMedia> load_media_infos(Database& db) {
  auto conn = db.acquire();
  // The inner join passes over rows whose video has been deleted.
  StatementUse q(conn->cached(
      "SELECT m.video_id, m.width, m.height, m.fps, m.codec, m.bit_rate FROM video_media m "
      "JOIN videos v ON v.id = m.video_id ORDER BY m.video_id"));
  std::vector<StoredMedia> rows;
  while (q->step()) {
    StoredMedia row;
    row.video_id = q->column_int64(0);
    // Result columns count from 0, while the parameters bound when saving count from 1. A NULL
    // column leaves its optional empty, so an unknown width is not mistaken for 0.
    if (!q->is_null(1)) row.width = q->column_int64(1);
    if (!q->is_null(2)) row.height = q->column_int64(2);
    if (!q->is_null(3)) row.fps = q->column_double(3);
    // Copied into a string of its own, because SQLite's column text does not outlive the next
    // step.
    if (!q->is_null(4)) row.codec = std::string(q->column_text(4));
    if (!q->is_null(5)) row.bit_rate = q->column_int64(5);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrava
