// The gate every request passes before its handler, so that an exclusive route runs with no
// other request starting meanwhile. Requests already past the gate go on; the exclusive one
// does not wait for them, only for another exclusive one to leave.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kestrava {

class RequestGate {
 public:
  // Held for the life of a request's handler; an exclusive pass shuts the gate until it ends.
  class Pass {
   public:
    Pass(RequestGate* gate, bool exclusive) : gate_(gate), exclusive_(exclusive) {}
    Pass(Pass&& other) noexcept : gate_(other.gate_), exclusive_(other.exclusive_) { other.gate_ = nullptr; }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass() {
      if (gate_ && exclusive_) gate_->reopen();
    }

   private:
    RequestGate* gate_;
    bool exclusive_;
  };

  // Waits while an exclusive request is in progress.
  Pass enter(bool exclusive);

  // How many callers wait in enter() now, and whether an exclusive request holds the gate
  // shut: what a test observes, since a request held back shows nothing else.
  std::size_t waiting() const;
  bool shut() const;

 private:
  void reopen();
  mutable std::mutex mu_;
  std::condition_variable opened_;
  bool shut_ = false;         // guarded by mu_: an exclusive request is in progress
  std::size_t waiting_ = 0;   // guarded by mu_
};

}  // namespace kestrava
