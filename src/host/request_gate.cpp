// The request gate (see request_gate.h).
#include "host/request_gate.h"

namespace kestrava {

// Waits until the gate is open; an exclusive caller shuts it under the same lock, and the end of
// its Pass reopens it.
RequestGate::Pass RequestGate::enter(bool exclusive) {
  std::unique_lock lock(mu_);
  opened_.wait(lock, [this] { return !shut_; });
  if (exclusive) shut_ = true;
  return Pass(this, exclusive);
}

void RequestGate::reopen() {
  {
    std::lock_guard lock(mu_);
    shut_ = false;
  }
  opened_.notify_all();
}

}  // namespace kestrava
