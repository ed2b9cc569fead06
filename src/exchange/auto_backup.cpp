// Automatic backups: naming, the change test, copy-check-rename, rotation, and the loop.
#include "exchange/auto_backup.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/file_stat.h"
#include "platform/output.h"

namespace kestrava {

namespace {

// Fixed positions: digits at 4 to 11 and 13 to 18, a dash at 12. The exact length keeps ".part"
// files out of both the listing and the pruning. Digits are not checked to form a real date.
bool is_backup_name(const std::string& n) {
  // app-YYYYMMDD-HHMMSS.db
  if (n.size() != 22 || !n.starts_with("app-") || !n.ends_with(".db") || n[12] != '-') return false;
  for (std::size_t i = 4; i < 19; ++i) {
    if (i == 12) continue;
    if (n[i] < '0' || n[i] > '9') return false;
  }
  return true;
}

// Each copy carries in its header the change counter of the state of the catalogue it holds
// (see set_change_counter), so the test needs no file times: on FAT, exFAT or a network
// share they are coarse or not kept, and a change within their resolution would be missed.
// A copy of an earlier version carries a counter of its own making and is taken as older.
bool changed_since_newest(const BackupPlace& place) {
  const std::optional<std::string> newest = newest_backup(place.dir);
  if (!newest) return true;
  const auto source = change_counter(place.db);
  const auto copy = change_counter(*newest);
  return !source || !copy || *source != *copy;
}

bool is_unfinished_name(const std::string& n) {
  for (const char* suffix : {".part", ".part-journal"}) {
    const std::string_view end(suffix);
    if (n.ends_with(end) && is_backup_name(n.substr(0, n.size() - end.size()))) return true;
  }
  return false;
}

void prune(const BackupPlace& place) {
  std::vector<std::string> copies = backup_copies(place.dir);
  // Names come oldest first, so the front goes: with 9 copies and keep 7, indexes 0 and 1 are
  // removed. Adding `keep` to i avoids the unsigned wrap that size minus keep would give when
  // there are fewer copies.
  for (std::size_t i = 0; i + place.keep < copies.size(); ++i) remove_file(place.dir + "/" + copies[i]);
}

}  // namespace

std::string backup_file_name(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "app-%04d%02d%02d-%02d%02d%02d.db", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

std::vector<std::string> backup_copies(const std::string& dir) {
  std::vector<std::string> names;
  for (std::string& n : list_names(dir)) {
    if (is_backup_name(n)) names.push_back(std::move(n));
  }
  // The fields are zero-padded and run from year to second, so plain text order is time order.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> newest_backup(const std::string& dir) {
  std::vector<std::string> copies = backup_copies(dir);
  if (copies.empty()) return std::nullopt;
  return dir + "/" + copies.back();
}

std::size_t remove_unfinished_copies(const std::string& dir) {
  std::size_t removed = 0;
  for (const std::string& n : list_names(dir)) {
    if (is_unfinished_name(n) && remove_file(dir + "/" + n)) ++removed;
  }
  return removed;
}

std::optional<std::string> back_up_if_changed(const BackupPlace& place, const LocalDateTime& now) {
  remove_unfinished_copies(place.dir);
  if (!stat_file(place.db).ok) return std::nullopt;
  if (!changed_since_newest(place) || !holds_user_rows(place.db)) {
    // The copies beyond `keep` go all the same (put there by hand, or kept by a run with a
    // larger `keep`): the last step of every attempt, made or not.
    prune(place);
    return std::nullopt;
  }
  if (!make_directories(place.dir)) throw std::runtime_error("cannot make the folder " + place.dir);
  const std::string target = place.dir + "/" + backup_file_name(now);
  const std::string part = target + ".part";
  // Written under a name no listing takes for a copy; it becomes a copy only once checked.
  try {
    // A catalogue written during the copy is copied again, so that the counter the copy
    // carries is the one of the state it holds (at most a few tries under steady writing;
    // after the last, an older counter only makes the next test take the copy as changed).
    std::optional<std::uint32_t> before;
    for (int tries = 0; tries < 3; ++tries) {
      before = change_counter(place.db);
      copy_database_online(place.db, part, place.pace);
      if (change_counter(place.db) == before) break;
    }
    if (before) set_change_counter(part, *before);
    const std::string check = quick_check(part);
    if (check != "ok") throw std::runtime_error("the copy failed its check: " + check);
  } catch (...) {
    remove_file(part);
    remove_file(part + "-journal");
    throw;
  }
  if (std::string error = rename_file(part, target); !error.empty()) {
    remove_file(part);
    throw std::runtime_error("cannot name the copy " + target + ": " + error);
  }
  prune(place);
  return target;
}

void back_up_catalogue_now(const BackupPlace& place, const std::function<LocalDateTime()>& clock) {
  try {
    back_up_if_changed(place, clock());
  } catch (const std::exception& e) {
    if (place.pace.stop_requested && place.pace.stop_requested()) return;  // the program is ending
    write_stderr_line(std::string("自動バックアップに失敗しました: ") + e.what());
  }
}

BackupLoop::BackupLoop(Attempt attempt, std::chrono::milliseconds period)
    : attempt_(std::move(attempt)), period_(period), thread_([this] { run(); }) {}

BackupLoop::~BackupLoop() { stop(); }

void BackupLoop::stop() {
  {
    // Setting the flag under the mutex keeps it from slipping in between the loop's test and its
    // sleep, where the notification would be lost for a whole period.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The test makes a second call harmless, such as the destructor's after an explicit stop().
  // `attempt` must not call stop() itself, as a thread cannot join itself.
  if (thread_.joinable()) thread_.join();
}

void BackupLoop::run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    lock.unlock();
    attempt_([this] { return stopping_.load(); });
    lock.lock();
    wake_.wait_for(lock, period_, [this] { return stopping_.load(); });
  }
}

}  // namespace kestrava

namespace kestrava {

std::string unreadable_catalogue_line(const std::string& db, const std::string& reason, const std::string& dir) {
  // The copy is picked by name alone and is not opened here.
  const std::optional<std::string> newest = newest_backup(dir);
  return db + " をデータベースとして開けません (" + reason + ")。" +
         (newest ? "最新のバックアップ: " + *newest + " (" + db + " と置き換えてから起動してください)"
                 : std::string("バックアップはありません。"));
}

}  // namespace kestrava

namespace kestrava {

std::string damaged_catalogue_line(const std::string& db, const std::string& check, const std::string& dir) {
  std::optional<std::string> good;
  const std::vector<std::string> copies = backup_copies(dir);
  for (auto it = copies.rbegin(); it != copies.rend() && !good; ++it) {
    if (quick_check(dir + "/" + *it) == "ok") good = dir + "/" + *it;
  }
  std::string complaint = check;  // SQLite's report spans lines; the line is one
  for (char& c : complaint) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "データベースが壊れています: " + db + " の検査で問題が見つかりました (" + complaint + ")。変更は保存されません。" +
         (good ? "最新の正常なバックアップ: " + *good + " (プログラムを終了し、" + db + " と置き換えてから起動してください)"
               : std::string("正常なバックアップはありません。"));
}

std::optional<std::string> emptied_catalogue_line(const std::string& db, const std::string& dir) {
  const FileStat st = stat_file(db);
  if (!st.ok || !st.regular || st.size != 0 || !newest_backup(dir)) return std::nullopt;
  return unreadable_catalogue_line(db, "0 バイトの空のファイルです", dir);
}

}  // namespace kestrava
