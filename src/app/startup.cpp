// Start-up helpers of the program: the resource directory, directories made on demand, and the
// browser opened on a timer.
#include "app/startup.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/path_text.h"
#include "platform/desktop.h"
#include "platform/process.h"

namespace kestrava {
namespace {

// The packaged forms: frontend/ beside the program (the Windows folder, /usr/lib/kestrava of
// the Debian package), or {prefix}/bin/kestrava beside {prefix}/share/kestrava/frontend.
std::filesystem::path resource_dir(const std::string& start_path) {
  std::error_code ec;
  const std::filesystem::path exe_dir = path_from_utf8(executable_dir(start_path)).lexically_normal();
  std::filesystem::path dir = exe_dir;
  if (dir.filename().empty()) dir = dir.parent_path();  // "…/bin/" -> "…/bin"
  if (std::filesystem::is_directory(dir / "frontend", ec)) return dir;
  if (dir.filename() == "bin") {
    const std::filesystem::path packaged = dir.parent_path() / "share" / "kestrava";
    if (std::filesystem::is_directory(packaged / "frontend", ec)) return packaged;
  }
  return std::filesystem::absolute(std::filesystem::current_path());
}

}  // namespace

std::string get_resource_path(const std::string& relative_path, const std::string& start_path) {
  return utf8_from_path(resource_dir(start_path) / path_from_utf8(relative_path));
}

void ensure_directory(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path path = path_from_utf8(dir);
  if (std::filesystem::is_directory(path, ec)) return;
  std::filesystem::create_directories(path, ec);
  if (!std::filesystem::is_directory(path))
    throw std::runtime_error("cannot create the directory " + dir + (ec ? ": " + ec.message() : ""));
}

std::thread open_browser_later(Desktop& desktop, std::string url, int delay_ms) {
  return std::thread([&desktop, url = std::move(url), delay_ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    desktop.open_url(url);
  });
}

}  // namespace kestrava
