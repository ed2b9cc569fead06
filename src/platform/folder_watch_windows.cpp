// Folder trees watched on Windows: one ReadDirectoryChangesW per listed folder with the
// whole subtree, in overlapped I/O whose completion routines run on the watching thread while
// it waits alertably; and the drive type of a folder's volume.
#ifdef _WIN32

#include <windows.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/path_text.h"
#include "platform/error_reason.h"
#include "platform/folder_watch.h"
#include "platform/paths.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

constexpr DWORD kNotifyFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
// A network drive takes no more than 64 KiB; a local one is never given a network folder here.
constexpr DWORD kBufferBytes = 64 * 1024;

class WindowsWatch;

// The common causes in Japanese, as the scan's log tells them; the system's text for others.
std::string reason_of(DWORD err) { return error_reason(std::error_code(static_cast<int>(err), std::system_category())); }

struct Tree {
  WindowsWatch* owner = nullptr;
  std::string root;
  HANDLE dir = INVALID_HANDLE_VALUE;
  OVERLAPPED ov{};
  std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));
  bool pending = false;  // a read is issued and its completion routine has not run yet
};

class WindowsWatch final : public FolderWatch {
 public:
  WindowsWatch() {
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake_) throw std::runtime_error(win::error_text(GetLastError()));
  }
  ~WindowsWatch() override {
    while (!trees_.empty()) remove_tree(trees_.front()->root);
    CloseHandle(wake_);
  }

  std::optional<WatchRefusal> add_tree(const std::string& root) override {
    const std::wstring wide = path_from_utf8(root).native();
    HANDLE dir = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return WatchRefusal{reason_of(GetLastError())};
    auto tree = std::make_unique<Tree>();
    tree->owner = this;
    tree->root = root;
    tree->dir = dir;
    tree->ov.hEvent = tree.get();  // unused by the system with a completion routine: ours to carry
    if (!issue(*tree)) {
      const DWORD err = GetLastError();
      CloseHandle(dir);
      // Out of kernel memory for another notification buffer: the system's limit.
      return WatchRefusal{reason_of(err), err == ERROR_NOT_ENOUGH_QUOTA || err == ERROR_NO_SYSTEM_RESOURCES};
    }
    trees_.push_back(std::move(tree));
    return std::nullopt;
  }

  void remove_tree(const std::string& root) override {
    for (auto it = trees_.begin(); it != trees_.end(); ++it) {
      Tree& t = **it;
      if (t.root != root) continue;
      if (t.pending) {
        CancelIoEx(t.dir, &t.ov);
        // The cancelled read's completion routine still runs, and must find its tree alive.
        while (t.pending) SleepEx(INFINITE, TRUE);
      }
      CloseHandle(t.dir);
      trees_.erase(it);
      return;
    }
  }

  std::vector<TreeChange> wait(std::chrono::milliseconds timeout) override {
    const long long ms = timeout.count() < 0 ? 0 : timeout.count();
    if (changes_.empty()) WaitForSingleObjectEx(wake_, ms > 0x7ffffffe ? 0x7ffffffe : static_cast<DWORD>(ms), TRUE);
    // Completion routines that are due run here too, without waiting.
    while (SleepEx(0, TRUE) == WAIT_IO_COMPLETION) {
    }
    drop_lost();
    std::vector<TreeChange> out;
    out.swap(changes_);
    return out;
  }

  void wake() override { SetEvent(wake_); }

  std::vector<std::pair<std::string, std::string>> take_lost_trees() override {
    std::vector<std::pair<std::string, std::string>> out;
    out.swap(lost_);
    return out;
  }

 private:
  static bool issue(Tree& t) {
    t.pending = ReadDirectoryChangesW(t.dir, t.buffer.data(), kBufferBytes, TRUE, kNotifyFilter, nullptr, &t.ov,
                                      &WindowsWatch::completed) != FALSE;
    return t.pending;
  }

  static VOID CALLBACK completed(DWORD err, DWORD bytes, LPOVERLAPPED ov) {
    Tree& t = *static_cast<Tree*>(ov->hEvent);
    t.pending = false;
    if (err == ERROR_OPERATION_ABORTED) return;  // removed by remove_tree
    t.owner->take(t, err, bytes);
  }

  void take(Tree& t, DWORD err, DWORD bytes) {
    if (err != ERROR_SUCCESS && err != ERROR_NOTIFY_ENUM_DIR) {
      // The folder went away or cannot be read any more: told once, then no longer watched.
      lost_.push_back({t.root, reason_of(err)});
      changes_.push_back({t.root, ""});
      to_drop_.push_back(t.root);
      return;
    }
    if (bytes == 0 || err == ERROR_NOTIFY_ENUM_DIR) {
      changes_.push_back({t.root, ""});  // more than the buffer held: the tree as a whole
    } else {
      const auto* at = reinterpret_cast<const BYTE*>(t.buffer.data());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(WCHAR));
        changes_.push_back({t.root, native::join(t.root, win::narrow(name))});
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    if (!issue(t)) {
      lost_.push_back({t.root, reason_of(GetLastError())});
      to_drop_.push_back(t.root);
    }
  }

  void drop_lost() {
    std::vector<std::string> drop;
    drop.swap(to_drop_);
    for (const std::string& root : drop) remove_tree(root);
  }

  HANDLE wake_ = nullptr;
  std::list<std::unique_ptr<Tree>> trees_;
  std::vector<TreeChange> changes_;
  std::vector<std::pair<std::string, std::string>> lost_;
  std::vector<std::string> to_drop_;
};

}  // namespace

std::unique_ptr<FolderWatch> open_folder_watch() { return std::make_unique<WindowsWatch>(); }

DriveInfo drive_of_folder(const std::string& folder) {
  const std::wstring wide = win::widen(folder);
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!GetVolumePathNameW(wide.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return {};
  volume.resize(wcslen(volume.c_str()));
  switch (GetDriveTypeW(volume.c_str())) {
    case DRIVE_REMOTE:
      return {DriveKind::network, "DRIVE_REMOTE"};
    case DRIVE_REMOVABLE:
      return {DriveKind::removable, "DRIVE_REMOVABLE"};
    case DRIVE_CDROM:
      return {DriveKind::removable, "DRIVE_CDROM"};
    default:
      return {DriveKind::local, "DRIVE_FIXED"};
  }
}

}  // namespace kestrava

#endif
