// Folder trees watched with Linux's inotify: one watch per folder, sub-folders added as they
// appear; an eventfd ends a wait. Other POSIX systems have no watcher here: every folder is
// then checked periodically.
#include "platform/folder_watch.h"

#include <stdexcept>

#ifdef __linux__
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "common/path_text.h"
#include "platform/error_reason.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"
#endif

namespace kestrava {

#ifdef __linux__

namespace {

constexpr std::uint32_t kFolderMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY |
                                      IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

constexpr const char* kLimitReason =
    "監視できるフォルダ数の上限に達しました（fs.inotify.max_user_watches を増やすと監視できます）";

struct WatchedFolder {
  std::string path;            // the folder's text, below its root
  std::set<std::string> roots; // the trees it belongs to (nested listed folders share it)
};

class InotifyWatch final : public FolderWatch {
 public:
  InotifyWatch() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(error_reason(std::error_code(errno, std::generic_category())));
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) {
      close(fd_);
      throw std::runtime_error(error_reason(std::error_code(errno, std::generic_category())));
    }
  }
  ~InotifyWatch() override {
    close(fd_);
    close(wake_fd_);
  }

  std::optional<WatchRefusal> add_tree(const std::string& root) override {
    const int wd = inotify_add_watch(fd_, path_from_utf8(root).c_str(), kFolderMask);
    if (wd < 0) return refusal_of(errno);
    note(wd, root, root);
    if (!add_below(root, root)) {
      remove_tree(root);
      return refusal_of(ENOSPC);
    }
    return std::nullopt;
  }

  void remove_tree(const std::string& root) override {
    for (auto it = folders_.begin(); it != folders_.end();) {
      it->second.roots.erase(root);
      if (it->second.roots.empty()) {
        inotify_rm_watch(fd_, it->first);
        it = folders_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<TreeChange> wait(std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const long long ms = timeout.count() < 0 ? 0 : timeout.count();
    const int ready = poll(fds, 2, ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
    std::vector<TreeChange> changes;
    if (ready <= 0) return changes;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }
    if (fds[0].revents & POLLIN) read_events(changes);
    return changes;
  }

  void wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }

  std::vector<std::pair<std::string, std::string>> take_lost_trees() override {
    std::vector<std::pair<std::string, std::string>> lost;
    lost.swap(lost_);
    return lost;
  }

 private:
  static WatchRefusal refusal_of(int err) {
    if (err == ENOSPC) return {kLimitReason, true};
    return {error_reason(std::error_code(err, std::generic_category())), false};
  }

  void note(int wd, const std::string& path, const std::string& root) {
    WatchedFolder& f = folders_[wd];
    f.path = path;
    f.roots.insert(root);
  }

  // Watches every folder below `folder` (links are never entered). A sub-folder that cannot
  // be read is left out, as the scan leaves it; only the system's limit fails the tree (false).
  bool add_below(const std::string& folder, const std::string& root) {
    std::error_code ec;
    for (const FolderEntry& e : list_folder(folder, ec)) {
      if (!e.is_folder || e.is_link) continue;
      const std::string sub = native::join(folder, e.name);
      const int wd = inotify_add_watch(fd_, path_from_utf8(sub).c_str(), kFolderMask | IN_DONT_FOLLOW);
      if (wd < 0) {
        if (errno == ENOSPC) return false;
        continue;
      }
      note(wd, sub, root);
      if (!add_below(sub, root)) return false;
    }
    return true;
  }

  void read_events(std::vector<TreeChange>& changes) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        take_event(*ev, changes);
      }
    }
  }

  void take_event(const inotify_event& ev, std::vector<TreeChange>& changes) {
    if (ev.mask & IN_Q_OVERFLOW) {
      // Notices were lost: every tree may have changed.
      std::set<std::string> roots;
      for (const auto& [wd, f] : folders_) roots.insert(f.roots.begin(), f.roots.end());
      for (const std::string& root : roots) changes.push_back({root, ""});
      return;
    }
    const auto it = folders_.find(ev.wd);
    if (it == folders_.end()) return;
    if (ev.mask & IN_IGNORED) {
      folders_.erase(it);
      return;
    }
    const WatchedFolder folder = it->second;
    const std::string name = ev.len > 0 ? std::string(ev.name) : std::string();
    const std::string path = name.empty() ? folder.path : native::join(folder.path, name);
    if ((ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && folder.roots.contains(folder.path)) {
      // A listed folder itself went away: its tree is lost, told once.
      for (const std::string& root : folder.roots) {
        if (root != folder.path) continue;
        lost_.push_back({root, ev.mask & IN_DELETE_SELF ? "フォルダが削除されました" : "フォルダが移動されました"});
        remove_tree(root);
        changes.push_back({root, ""});
      }
      return;
    }
    if ((ev.mask & IN_ISDIR) && (ev.mask & (IN_CREATE | IN_MOVED_TO))) {
      // A new sub-folder: watched from now on, with whatever was put inside it meanwhile.
      const int wd = inotify_add_watch(fd_, path_from_utf8(path).c_str(), kFolderMask | IN_DONT_FOLLOW);
      if (wd >= 0) {
        for (const std::string& root : folder.roots) {
          note(wd, path, root);
          add_below(path, root);
        }
      }
    }
    for (const std::string& root : folder.roots) changes.push_back({root, path});
  }

  int fd_ = -1;
  int wake_fd_ = -1;
  std::map<int, WatchedFolder> folders_;
  std::vector<std::pair<std::string, std::string>> lost_;
};

}  // namespace

std::unique_ptr<FolderWatch> open_folder_watch() { return std::make_unique<InotifyWatch>(); }

#else

std::unique_ptr<FolderWatch> open_folder_watch() {
  throw std::runtime_error("このシステムではフォルダの変更通知を使えません");
}

#endif

}  // namespace kestrava
