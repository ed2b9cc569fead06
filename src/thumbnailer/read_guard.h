// Bounds on what a read of a video may block: a deadline for the open and for each frame,
// and a stop test asked while reading (the task's cancel flag).
#pragma once

#include <chrono>
#include <functional>

namespace kestrava {

struct ReadGuard {
  std::chrono::milliseconds open_timeout{30000};
  std::chrono::milliseconds read_timeout{30000};
  std::function<bool()> stop;  // true: give up at once
};

}  // namespace kestrava
