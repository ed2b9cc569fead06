// Change notices of the system for whole folder trees, and the kind of drive a folder lies
// on. The notices are hints: a notice may be lost (a full queue says so as an overflow), and
// nothing is concluded from one but "look at this tree again".
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrava {

enum class DriveKind {
  local,      // a fixed disk of this machine: watched
  network,    // a share (NFS, SMB/CIFS, SSHFS and other FUSE mounts; Windows' DRIVE_REMOTE)
  removable,  // a removable device (a USB stick, a card; Windows' DRIVE_REMOVABLE)
};

struct DriveInfo {
  DriveKind kind = DriveKind::local;
  std::string detail;  // the file system type or drive type, for the status reply
};

// The drive the folder at the UTF-8 `folder` lies on. A folder whose drive cannot be told
// counts as local: watching it is tried, and a failure is reported then. Never throws.
DriveInfo drive_of_folder(const std::string& folder);

// One tree that changed: `root` exactly as given to add_tree; `path` the entry that changed
// (UTF-8), or empty when only the tree is known (an overflow, a tree that went away).
struct TreeChange {
  std::string root;
  std::string path;
};

// Why a tree is not watched.
struct WatchRefusal {
  std::string reason;           // in Japanese words for the page
  bool limit_reached = false;   // the system's limit of watches, not the folder itself
};

// Watches folder trees recursively. One thread uses an object at a time, except wake(),
// which any thread may call.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Starts watching the tree below `root` (sub-folders made later are taken in as they
  // appear). nullopt when it is watched; otherwise why not (the folder is missing or
  // unreadable, the system's limit of watches is reached), with nothing of that tree left
  // watched.
  virtual std::optional<WatchRefusal> add_tree(const std::string& root) = 0;
  // Stops watching the tree; a root not watched is no error.
  virtual void remove_tree(const std::string& root) = 0;
  // Waits until a change comes, wake() is called or `timeout` has passed, then returns the
  // changes gathered so far (possibly none).
  virtual std::vector<TreeChange> wait(std::chrono::milliseconds timeout) = 0;
  // Ends a wait() in progress, or the next one, at once.
  virtual void wake() = 0;
  // The trees that stopped being watchable since the last call (a root removed or moved
  // away), each as its root and why, told once; such a tree is no longer watched.
  virtual std::vector<std::pair<std::string, std::string>> take_lost_trees() = 0;
};

// The system's watcher (inotify on Linux, ReadDirectoryChangesW on Windows). Throws
// std::runtime_error when the system gives none.
std::unique_ptr<FolderWatch> open_folder_watch();

}  // namespace kestrava
