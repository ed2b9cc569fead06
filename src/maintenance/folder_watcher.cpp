// The folder watcher's turns: settings, changes, periodic checks, scans.
#include "maintenance/folder_watcher.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <utility>

#include "maintenance/maintenance_routes.h"
#include "maintenance/scan_task.h"
#include "platform/file_stat.h"
#include "store/settings.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

// The settings are read this often: folders added to or removed from the list are picked up
// without a restart, whichever route or import changed them.
constexpr Millis kReadEvery = 2'000;
// The longest wait of one turn when nothing is due.
constexpr Millis kIdleWait = 60'000;

constexpr const char* kNotifyUnavailable = "変更通知を使えないため定期確認にします: ";

std::string last_name(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A change worth a scan: somewhere in the tree, or an entry that is there now and is a folder
// (one moved in may hold videos) or a video file. An entry gone is none: nothing is removed.
bool worth_a_scan(const std::string& path) {
  if (path.empty()) return true;
  const FileStat st = stat_file(path);
  if (!st.ok) return false;
  return !st.regular || has_video_suffix(last_name(path));
}

ScheduleTimes times_of(const WatchSettings& s) { return {s.quiet_ms, s.size_look_ms, s.retry_ms}; }

// Calls `done` once, when the last copy of the job that holds it goes, whether it ran or not.
struct DoneOnce {
  std::function<void()> done;
  ~DoneOnce() {
    if (done) done();
  }
};

}  // namespace

WatcherHooks watcher_hooks(const Context& ctx) {
  WatcherHooks h;
  h.read_input = [&db = ctx.db] {
    UnitOfWork uow(db);
    WatchInput input{read_folder_list(get_video_dir(uow)), read_watch_settings(uow)};
    uow.close();
    return input;
  };
  h.open_watch = [] { return open_folder_watch(); };
  h.drive_of = [](const std::string& folder) { return drive_of_folder(folder); };
  h.now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  h.start_scan = [ctx](const std::string& folder, std::function<void()> done) {
    auto once = std::make_shared<DoneOnce>(DoneOnce{std::move(done)});
    ctx.tasks.submit([ctx, folder, once] { scan_folder_task(ctx, {folder}); });
  };
  h.others_busy = [&tasks = ctx.tasks] { return tasks.unfinished() > 0; };
  return h;
}

FolderWatcher::FolderWatcher(WatcherHooks hooks) : hooks_(std::move(hooks)) {
  try {
    watch_ = hooks_.open_watch();
  } catch (const std::exception& e) {
    watch_failure_ = e.what();
  }
}

FolderWatcher::~FolderWatcher() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (watch_) watch_->wake();
  if (thread_.joinable()) thread_.join();
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return scans_in_flight_ == 0; });
}

void FolderWatcher::start() {
  thread_ = std::thread([this] {
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) return;
      }
      try {
        turn(kIdleWait);
      } catch (...) {
        // A turn that failed (out of memory, say) is tried again a little later: the watcher
        // is a hint and never ends the program.
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, std::chrono::milliseconds(kReadEvery), [this] { return stopping_; });
      }
    }
  });
}

void FolderWatcher::reread_settings() {
  {
    std::lock_guard lock(mu_);
    next_read_ = 0;
    woken_ = true;
  }
  cv_.notify_all();
  if (watch_) watch_->wake();
}

void FolderWatcher::turn(Millis longest) {
  Millis now = hooks_.now();
  bool read_due;
  {
    std::lock_guard lock(mu_);
    read_due = next_read_ == 0 || now >= next_read_;
  }
  if (read_due) {
    std::optional<WatchInput> input;
    try {
      input = hooks_.read_input();
    } catch (...) {
      // The catalogue is busy or unreadable: the folders stay as last read.
    }
    std::lock_guard lock(mu_);
    if (input) apply_input(*input, now);
    next_read_ = now + kReadEvery;
  }
  Millis wait;
  {
    std::lock_guard lock(mu_);
    wait = wait_time(now, longest);
  }
  std::vector<TreeChange> changes;
  if (watch_) {
    changes = watch_->wait(std::chrono::milliseconds(wait));
  } else if (wait > 0) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopping_ || woken_; });
  }
  now = hooks_.now();
  const bool others_busy = hooks_.others_busy();
  std::optional<std::string> due;
  {
    std::lock_guard lock(mu_);
    woken_ = false;
    take_lost_trees();
    take_changes(changes, now);
  }
  run_checks(now);
  {
    std::lock_guard lock(mu_);
    due = due_scan(now, others_busy);
  }
  // Outside the lock: the runner may end the job (and so call `done`) before it returns.
  if (due) hooks_.start_scan(*due, [this, f = *due] { scan_ended(f); });
}

void FolderWatcher::scan_ended(const std::string& folder) {
  std::lock_guard lock(mu_);
  schedule_.scan_ended(folder);
  --scans_in_flight_;
  woken_ = true;
  cv_.notify_all();
  // Under the lock: the object cannot go before this call is done (the destructor waits for it).
  if (watch_) watch_->wake();
}

void FolderWatcher::take_lost_trees() {
  if (watch_) {
    for (auto& [root, reason] : watch_->take_lost_trees()) {
      const auto it = folders_.find(root);
      if (it == folders_.end() || it->second.mode != Mode::watched) continue;
      it->second.mode = Mode::none;
      it->second.reason = reason;
    }
  }
}

Millis FolderWatcher::wait_time(Millis now, Millis longest) const {
  Millis until = std::min(longest, next_read_ - now);
  if (const std::optional<Millis> due = schedule_.next_wake()) until = std::min(until, *due - now);
  for (const auto& [folder, f] : folders_)
    if (f.mode == Mode::checked) until = std::min(until, f.next_check - now);
  return std::max<Millis>(until, 0);
}

void FolderWatcher::apply_input(const WatchInput& input, Millis now) {
  settings_ = input.settings;
  schedule_.set_times(times_of(settings_));
  std::vector<std::string> wanted;
  if (settings_.enabled) {
    std::set<std::string> seen;
    for (const std::string& f : input.folders)
      if (!f.empty() && seen.insert(f).second) wanted.push_back(f);
  }
  for (const std::string& folder : order_)
    if (std::find(wanted.begin(), wanted.end(), folder) == wanted.end()) drop_folder(folder);
  for (const std::string& folder : wanted) {
    const auto it = folders_.find(folder);
    if (it == folders_.end()) {
      add_folder(folder, now);
    } else if (it->second.mode == Mode::watched && !stat_file(folder).ok) {
      // Gone without a notice (some systems tell nothing when the watched folder itself goes).
      if (watch_) watch_->remove_tree(folder);
      it->second.mode = Mode::none;
      it->second.reason = "フォルダが見つかりません";
    } else if (it->second.mode == Mode::none && watch_) {
      // Not there or not readable when last tried: tried again (a drive plugged in again).
      drop_folder(folder);
      add_folder(folder, now);
    } else if (it->second.mode == Mode::checked && it->second.next_check > now + settings_.check_period_ms) {
      it->second.next_check = now + settings_.check_period_ms;  // a shorter period takes effect now
    }
  }
  order_ = wanted;
}

void FolderWatcher::add_folder(const std::string& folder, Millis now) {
  Folder f;
  const DriveInfo drive = hooks_.drive_of(folder);
  f.drive = drive.detail;
  if (drive.kind == DriveKind::local && watch_) {
    if (std::optional<WatchRefusal> refused = watch_->add_tree(folder)) {
      f.reason = refused->reason;
      // A tree the system cannot watch by its limit is still looked at periodically.
      f.mode = refused->limit_reached ? Mode::checked : Mode::none;
    } else {
      f.mode = Mode::watched;
    }
  } else {
    f.mode = Mode::checked;
    if (drive.kind == DriveKind::local) f.reason = kNotifyUnavailable + watch_failure_;
  }
  // A checked folder's first listing is taken at the next turn, outside the lock, and is only
  // the baseline: what was there before the program started is the user's scan to register.
  if (f.mode == Mode::checked) f.next_check = now;
  folders_[folder] = std::move(f);
}

void FolderWatcher::drop_folder(const std::string& folder) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  if (it->second.mode == Mode::watched && watch_) watch_->remove_tree(folder);
  folders_.erase(it);
  // A scan already running goes on to its end; nothing more is scheduled for the folder.
  if (!schedule_.scanning(folder)) schedule_.forget(folder);
}

void FolderWatcher::take_changes(const std::vector<TreeChange>& changes, Millis now) {
  std::set<std::pair<std::string, std::string>> unique;
  for (const TreeChange& c : changes) unique.insert({c.root, c.path});
  for (const auto& [root, path] : unique) {
    if (!folders_.contains(root)) continue;
    if (worth_a_scan(path)) schedule_.changed(root, path, now);
  }
}

void FolderWatcher::run_checks(Millis now) {
  std::vector<std::string> due;
  {
    std::lock_guard lock(mu_);
    for (const auto& [folder, f] : folders_)
      if (f.mode == Mode::checked && now >= f.next_check) due.push_back(folder);
  }
  // The walks run without the lock (a share of many files takes a while): the status route and
  // the end of a scan do not wait for them.
  for (const std::string& folder : due) {
    FolderListing listing = list_video_files(folder, [this] {
      std::lock_guard lock(mu_);
      return stopping_;
    });
    std::lock_guard lock(mu_);
    const auto it = folders_.find(folder);
    if (it == folders_.end() || it->second.mode != Mode::checked) continue;  // dropped meanwhile
    Folder& f = it->second;
    if (f.has_listing) {
      for (const std::string& path : new_or_changed(f.listing, listing)) schedule_.changed(folder, path, now);
    }
    f.listing = std::move(listing);
    f.has_listing = true;
    f.next_check = now + settings_.check_period_ms;
  }
}

std::optional<std::string> FolderWatcher::due_scan(Millis now, bool others_busy) {
  const SizeOf size_of = [](const std::string& path) -> std::optional<std::uint64_t> {
    const FileStat st = stat_file(path);
    if (!st.ok || !st.regular) return std::nullopt;
    return st.size;
  };
  std::optional<std::string> folder = schedule_.next_scan(now, size_of, others_busy);
  if (folder) ++scans_in_flight_;
  return folder;
}

Json FolderWatcher::status() const {
  std::lock_guard lock(mu_);
  Json watched = Json::array(), checked = Json::array(), unwatched = Json::array(), scanning = Json::array(),
       waiting = Json::array();
  for (const std::string& folder : order_) {
    const auto it = folders_.find(folder);
    if (it == folders_.end()) continue;
    const Folder& f = it->second;
    if (f.mode == Mode::watched) watched.push_back(Json(folder));
    if (f.mode == Mode::checked)
      checked.push_back(Json::object({{"folder", Json(folder)},
                                      {"drive", Json(f.drive)},
                                      {"period_ms", Json(static_cast<long long>(settings_.check_period_ms))}}));
    if (!f.reason.empty()) unwatched.push_back(Json::object({{"folder", Json(folder)}, {"reason", Json(f.reason)}}));
    if (schedule_.scanning(folder)) scanning.push_back(Json(folder));
    if (schedule_.waiting(folder)) waiting.push_back(Json(folder));
  }
  return Json::object({{"enabled", settings_.enabled},
                       {"watched", std::move(watched)},
                       {"checked", std::move(checked)},
                       {"unwatched", std::move(unwatched)},
                       {"scanning", std::move(scanning)},
                       {"waiting", std::move(waiting)}});
}

}  // namespace kestrava
