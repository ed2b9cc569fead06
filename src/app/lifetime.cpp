// Lifetime control: the heartbeat clock, the watchdog that ends the process once the page is
// gone, and the shutdown and restart routes.
#include "app/lifetime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/path_text.h"
#include "common/text_rules.h"
#include "common/utf8.h"
#include "platform/process.h"
#include "tasks/activity_log.h"

namespace kestrava {
namespace {

// LAST_HEARTBEAT, on the monotonic clock so that a change of the wall clock neither ends
// the process early nor keeps it alive.
std::int64_t now_micros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::atomic<std::int64_t> last_heartbeat_micros{now_micros()};

constexpr const char* kWatchdogLine = "ブラウザが閉じられたため、システムを自動終了します...";
constexpr const char* kRestartScriptName = "temp_restart.vbs";

}  // namespace

void record_heartbeat() { last_heartbeat_micros.store(now_micros()); }

double seconds_since_heartbeat() { return static_cast<double>(now_micros() - last_heartbeat_micros.load()) / 1e6; }

Json heartbeat() {
  record_heartbeat();
  return Json::object({{"status", "ok"}});
}

void heartbeat_watcher(WatchdogTiming timing, const std::function<double()>& seconds_since_last,
                       const std::function<void()>& end_process) {
  // No exit: should the process outlive the signal, the line and the signal come again at
  // each test for as long as no heartbeat arrives.
  for (;;) {
    std::this_thread::sleep_for(timing.period);
    if (seconds_since_last() > timing.limit_seconds) {
      log_msg(kWatchdogLine);
      end_process();
    }
  }
}

void heartbeat_watcher(WatchdogTiming timing, const std::function<void()>& end_process) {
  heartbeat_watcher(timing, seconds_since_heartbeat, end_process);
}

void lifespan() {
  std::thread([] { heartbeat_watcher(WatchdogTiming{}, [] { terminate_self(); }); }).detach();
}

Json shutdown_server() {
  terminate_self();
  return Json::object({{"message", "Shutdown"}});  // only where the process outlived the signal
}

bool is_development_launch(const std::string& start_path) {
  const std::size_t slash = start_path.find_last_of("/\\");
  const std::string name = ascii_lower(slash == std::string::npos ? start_path : start_path.substr(slash + 1));
  return name != "kestrava" && name != "kestrava.exe";
}

std::string restart_script_text(const std::string& start_path, bool development_launch) {
  std::string text = "WScript.Sleep 3000\r\n";
  text += "Set ws = CreateObject(\"WScript.Shell\")\r\n";
  if (development_launch)
    text += "ws.run \"cmd /c Kestrava.bat\", 0\r\n";
  else
    text += "ws.run \"\"\"" + start_path + "\"\"\", 0\r\n";
  return text;
}

std::string restart_script_bytes(const std::string& text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
  std::string bytes = "\xFF\xFE";
  const auto unit = [&bytes](char32_t u) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>((u >> 8) & 0xFF);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    if (c == invalid_code_point) c = 0xFFFD;  // a start path is valid UTF-8; nothing else reaches here
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return bytes;
}

std::string write_restart_script(const std::string& start_path) {
  const std::string path = utf8_from_path(std::filesystem::absolute(path_from_utf8(kRestartScriptName)));
  const std::string text = restart_script_bytes(restart_script_text(start_path, is_development_launch(start_path)));
  std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

Json restart_server(const Context& ctx) {
  // A script that cannot be written fails here: answered 500, nothing started, still running.
  const std::string script = write_restart_script(ctx.places.start_path);
  start_restart_helper(script, ctx.places.start_path);
  terminate_self();
  return Json::object({{"message", "Restarting"}});  // only where the process outlived the signal
}

}  // namespace kestrava
