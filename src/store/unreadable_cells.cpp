// The once-per-start line of a record with unreadable cells.
#include "store/unreadable_cells.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace kestrava {

namespace {
std::mutex told_mu;
std::set<std::pair<std::string, std::int64_t>> told;  // guarded by told_mu
std::function<void(const std::string&)> writer;       // guarded by told_mu
}  // namespace

void set_unreadable_cells_writer(std::function<void(const std::string&)> write_line) {
  std::lock_guard lock(told_mu);
  writer = std::move(write_line);
}

void note_unreadable_cells(const char* table, std::int64_t id, const std::vector<UnreadableCell>& cells) {
  std::function<void(const std::string&)> write;
  {
    std::lock_guard lock(told_mu);
    if (!told.emplace(table, id).second) return;
    write = writer;
  }
  std::string line = std::string("警告: ") + table + " の " + std::to_string(id) + " 番のレコードに読めない値があります (";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += ", ";
    line += cells[i].column;
    line += " = '" + cells[i].stored + "'";
  }
  line += ")。空の値として扱います。ファイルの値はそのまま残ります。";
  if (write) {
    write(line);
    return;
  }
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace kestrava
