// Waiting for the real program's activity log to show a line.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/server_harness.h"

namespace kestrava::testing {

// True once a line of GET /api/logs ends with "] {message}" (the message after its stamp);
// false when none did within `timeout`.
inline bool wait_for_log(ServerUnderTest& s, const std::string& message, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto logs = nlohmann::json::parse(s.get("/api/logs")->body);
    for (const auto& line : logs["logs"])
      if (line.get<std::string>().ends_with("] " + message)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace kestrava::testing
