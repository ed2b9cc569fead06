// The activity log as the tests compare it: each line's message without its time stamp.
#pragma once

#include <string>
#include <vector>

#include "tasks/activity_log.h"

namespace kestrava::testing {

// The messages of app_logs(), oldest first, each without its "[HH:MM:SS] " stamp (11 bytes).
inline std::vector<std::string> logged_messages() {
  std::vector<std::string> out;
  for (const std::string& line : app_logs().lines()) out.push_back(line.substr(11));
  return out;
}

}  // namespace kestrava::testing
