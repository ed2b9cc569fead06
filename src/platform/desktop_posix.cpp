// The desktop on Linux and other POSIX systems: xdg-open, and zenity or kdialog for the
// folder chooser, each found on PATH and started without a shell.
#ifndef _WIN32

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/child_posix.h"
#include "platform/desktop.h"
#include "platform/paths.h"

namespace kestrava {

namespace {

#ifdef __APPLE__
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

std::string start_failure(const std::string& program, int error) {
  return program + " を起動できません: " + std::strerror(error);
}

bool has_display() {
#ifdef __APPLE__
  return true;
#else
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
#endif
}

FolderChoice failed(std::string error) {
  FolderChoice c;
  c.outcome = FolderChoice::Outcome::failed;
  c.error = std::move(error);
  return c;
}

// The folder part of a path: everything before its last "/" (the root for "/x", the
// working directory for a bare name).
std::string folder_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixDesktop : public Desktop {
 public:
  OsError open_path(const std::string& path) override {
    posix::Started s = posix::start_program({kOpener, path});
    if (s.error != 0) return start_failure(kOpener, s.error);
    posix::wait_exit_status(s.pid);  // the opener's own verdict is not ours to report
    return std::nullopt;
  }

  void open_url(const std::string& url) override {
    posix::Started s = posix::start_program({kOpener, url});
    if (s.error != 0) return;
    pid_t pid = s.pid;
    std::thread([pid] { posix::wait_exit_status(pid); }).detach();
  }

  OsError reveal(const std::string& file_path) override { return open_path(folder_part(file_path)); }

  FolderChoice choose_folder(const std::string& title) override {
    std::vector<std::string> argv;
    if (posix::on_path("zenity")) {
      argv = {"zenity", "--file-selection", "--directory", "--title=" + title};
    } else if (posix::on_path("kdialog")) {
      argv = {"kdialog", "--getexistingdirectory", ".", "--title", title};
    } else {
      return failed("フォルダ選択ダイアログのプログラム (zenity または kdialog) が見つかりません");
    }
    // Both programs exit 1 when they cannot reach a display as well as on a cancel.
    const std::string no_display = "画面に接続できないため、フォルダ選択ダイアログを表示できません";
    if (!has_display()) return failed(no_display);

    posix::Finished f = posix::run_capturing(argv);
    if (f.error != 0) return failed(start_failure(argv[0], f.error));
    if (f.exit_status == 1) {
      bool display_lost = f.err.find("cannot open display") != std::string::npos ||
                          f.err.find("Cannot open display") != std::string::npos;
      return display_lost ? failed(no_display) : FolderChoice{};
    }
    if (f.exit_status != 0) {
      std::string detail = f.err.substr(0, f.err.find('\n'));
      return failed(argv[0] + " が異常終了しました (終了コード " + std::to_string(f.exit_status) + ")" +
                    (detail.empty() ? "" : ": " + detail));
    }
    std::string chosen = f.out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return FolderChoice{};
    FolderChoice c;
    c.outcome = FolderChoice::Outcome::chosen;
    c.folder = native::normalize(chosen);
    return c;
  }
};

}  // namespace

Desktop& system_desktop() {
  static PosixDesktop d;
  return d;
}

}  // namespace kestrava

#endif
