// Reads the size and time keys of the videos table.
#include "store/video_keys.h"

#include "common/local_time.h"
#include "store/record_traits.h"
#include "store/sqlite.h"

namespace kestrava {

std::vector<VideoKey> read_video_keys(Connection& conn) {
  static const std::string sql = [] {
    const std::string path = column_name<&VideoRow::file_path>, size = column_name<&VideoRow::file_size>,
                      mtime = column_name<&VideoRow::file_mtime>;
    return std::string("SELECT ") + kIdColumn + ", " + path + ", " + size + ", " + mtime + " FROM " +
           RecordTraits<VideoRow>::table + " WHERE " + path + " IS NOT NULL AND " + size + " IS NOT NULL AND " +
           mtime + " IS NOT NULL ORDER BY " + kIdColumn;
  }();
  StatementUse q(conn.cached(sql));
  std::vector<VideoKey> keys;
  while (q->step()) {
    // A row written by another program may hold the time in another accepted form.
    const auto t = parse_db_time(q->column_text(3));
    if (!t) continue;
    keys.push_back({q->column_int64(0), std::string(q->column_text(1)), q->column_double(2), format_db_time(*t)});
  }
  return keys;
}

}  // namespace kestrava

namespace kestrava {

std::vector<VideoPath> read_video_paths(Connection& conn) {
  static const std::string sql = std::string("SELECT ") + kIdColumn + ", " + column_name<&VideoRow::file_path> +
                                 " FROM " + RecordTraits<VideoRow>::table + " ORDER BY " + kIdColumn;
  StatementUse q(conn.cached(sql));
  std::vector<VideoPath> out;
  while (q->step()) {
    VideoPath p{q->column_int64(0), std::nullopt};
    if (!q->is_null(1)) p.file_path.emplace(q->column_text(1));
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace kestrava
