// The request gate (see request_gate.h).
#include "host/request_gate.h"

namespace kestrava {

RequestGate::Pass RequestGate::enter(bool exclusive) {
  std::unique_lock lock(mu_);
  ++waiting_;
  opened_.wait(lock, [this] { return !shut_; });
  --waiting_;
  if (exclusive) shut_ = true;
  return Pass(this, exclusive);
}

std::size_t RequestGate::waiting() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

bool RequestGate::shut() const {
  std::lock_guard lock(mu_);
  return shut_;
}

void RequestGate::reopen() {
  {
    std::lock_guard lock(mu_);
    shut_ = false;
  }
  opened_.notify_all();
}

}  // namespace kestrava
