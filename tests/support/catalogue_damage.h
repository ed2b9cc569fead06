// Damage inside a catalogue file, as a failing disk or a careless tool leaves it: the first
// 200 bytes of one page of the videos table overwritten with junk, everything else intact.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/raw_sql.h"

namespace kestrava::testing {

// `n` records in videos (a 200-character tags text each), written before the program starts.
inline void fill_catalogue(const std::string& db, int n) {
  sql_exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
               ") INSERT INTO videos (id, filename, file_path, tags, star_count, comment3) "
               "SELECT i, i || '.mp4', '/v/' || i || '.mp4', printf('%.200c', 'x'), 0, '' FROM k",
           db);
}

// Overwrites the start of the videos table's leaf page `leaf` (counted from 0 in page order),
// one that the listing's first batch reads when `leaf` is small.
inline void damage_videos_page(const std::string& db, int leaf) {
  const std::string page = sql_text("SELECT pageno FROM dbstat WHERE name = 'videos' AND pagetype = 'leaf' "
                                    "ORDER BY pageno LIMIT 1 OFFSET " + std::to_string(leaf), db);
  const std::string size = sql_text("PRAGMA page_size", db);
  if (page.empty()) throw std::runtime_error("the videos table has no leaf page " + std::to_string(leaf));
  std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(std::stoll(page) - 1) * std::stoll(size));
  std::string junk(200, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(0x9d * (i + 7) ^ 0x5a);
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  if (!f) throw std::runtime_error("cannot damage " + db);
}

}  // namespace kestrava::testing
