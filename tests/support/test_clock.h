// A clock for tests: the system's time until a test fixes it, then the fixed time.
#pragma once

#include <mutex>
#include <optional>

#include "common/clock.h"

namespace kestrava::testing {

class TestClock : public Clock {
 public:
  LocalDateTime now() const override {
    {
      std::lock_guard lock(mu_);
      if (fixed_) return *fixed_;
    }
    return system_clock().now();
  }
  void fix(LocalDateTime t) {
    std::lock_guard lock(mu_);
    fixed_ = t;
  }
  void release() {
    std::lock_guard lock(mu_);
    fixed_.reset();
  }

 private:
  mutable std::mutex mu_;
  std::optional<LocalDateTime> fixed_;  // guarded by mu_
};

}  // namespace kestrava::testing
