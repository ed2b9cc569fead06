// Waiting for the real program's activity log to show a line.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/server_harness.h"

namespace kestrava::testing {

// The activity log's reply, for a failure's message; says so when there was no reply.
inline std::string logs_of(ServerUnderTest& s) {
  const auto reply = s.get("/api/logs");
  return reply ? reply->body : "(no reply to /api/logs: " + httplib::to_string(reply.error()) + ")";
}

// True once a line of GET /api/logs ends with "] {message}" (the message after its stamp);
// false when none did within `timeout`, or at once when the server no longer answers (it
// ended: the harness then tells why, a sanitizer's report among it).
inline bool wait_for_log(ServerUnderTest& s, const std::string& message, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto reply = s.get("/api/logs");
    if (!reply) {
      ADD_FAILURE() << "no reply to /api/logs: " << httplib::to_string(reply.error());
      return false;
    }
    const auto logs = nlohmann::json::parse(reply->body);
    for (const auto& line : logs["logs"])
      if (line.get<std::string>().ends_with("] " + message)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace kestrava::testing
