// The desktop of the operating system: opening paths and URLs, revealing a file in the file
// manager, and the folder chooser. Tests give handlers a fake that records calls instead.
#pragma once

#include <optional>
#include <string>

namespace kestrava {

// A failure text, or nullopt on success.
using OsError = std::optional<std::string>;

struct FolderChoice {
  enum class Outcome { chosen, cancelled, failed } outcome = Outcome::cancelled;
  std::string folder;  // the chosen path in the platform's normal form
  std::string error;   // when failed
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The system open of a path with its default application. On Linux: xdg-open from PATH,
  // without a shell, waited for; its exit status is ignored. Fails only when it can't start.
  virtual OsError open_path(const std::string& path) = 0;
  // Opens a URL in the default browser; not waited for, outcome not tested.
  virtual void open_url(const std::string& url) = 0;
  // Shows `file_path` in the file manager. Windows: explorer /select,"{path}" (not waited
  // for). Elsewhere: the folder part of the path opened like open_path, waited for.
  virtual OsError reveal(const std::string& file_path) = 0;
  // The modal folder-selection dialog with `title`; holds the calling thread until it closes.
  virtual FolderChoice choose_folder(const std::string& title) = 0;
};

// The platform's own desktop (desktop_posix.cpp or desktop_windows.cpp).
Desktop& system_desktop();

}  // namespace kestrava
