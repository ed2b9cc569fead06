// Where "now" comes from: the system's local clock in the program, a fixed time in tests.
#pragma once

#include <mutex>

#include "common/local_time.h"

namespace kestrava {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local time, to the microsecond.
  virtual LocalDateTime now() const = 0;
};

// The system clock in local time (the epoch itself when the system cannot convert it).
const Clock& system_clock();

// A clock that shows one time until it is set to another; any thread may read it.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime t) : time_(t) {}
  LocalDateTime now() const override {
    std::lock_guard lock(mu_);
    return time_;
  }
  void set(LocalDateTime t) {
    std::lock_guard lock(mu_);
    time_ = t;
  }

 private:
  mutable std::mutex mu_;
  LocalDateTime time_;  // guarded by mu_
};

}  // namespace kestrava
