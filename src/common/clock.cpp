// The system clock.
#include "common/clock.h"

#include <chrono>

namespace kestrava {
namespace {

class SystemClock : public Clock {
 public:
  LocalDateTime now() const override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // Seconds and leftover nanoseconds go in separately: 1'500'000'000 ns becomes 1 and
    // 500'000'000. A failed conversion gives a default LocalDateTime.
    return to_local(ns / 1'000'000'000, ns % 1'000'000'000).value_or(LocalDateTime{});
  }
};

}  // namespace

const Clock& system_clock() {
  // Built on the first call, thread-safely, so the reference stays valid afterwards.
  static const SystemClock clock;
  return clock;
}

}  // namespace kestrava
