// The request gate: an exclusive request starts at once, keeps later requests from starting
// until it ends, and lets those already running go on.
#include "host/request_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kestrava {
namespace {

using namespace std::chrono_literals;

void wait_for(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

TEST(RequestGate, ExclusiveRequestHoldsBackOnlyLaterOnes) {
  RequestGate gate;
  std::atomic<bool> running_started{false}, running_release{false}, running_done{false};
  std::atomic<bool> exclusive_started{false}, exclusive_release{false};
  std::atomic<bool> later_started{false}, second_exclusive_started{false};

  std::thread running([&] {
    auto pass = gate.enter(false);
    running_started = true;
    wait_for(running_release);
    running_done = true;
  });
  wait_for(running_started);

  std::thread exclusive([&] {
    auto pass = gate.enter(true);
    exclusive_started = true;
    wait_for(exclusive_release);
  });
  wait_for(exclusive_started);
  EXPECT_TRUE(exclusive_started) << "the exclusive request waited for one already running";

  std::thread later([&] {
    auto pass = gate.enter(false);
    later_started = true;
  });
  std::thread second_exclusive([&] {
    auto pass = gate.enter(true);
    second_exclusive_started = true;
  });
  running_release = true;  // the request already running goes on and ends
  wait_for(running_done);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(later_started);
  EXPECT_FALSE(second_exclusive_started);

  exclusive_release = true;
  later.join();
  second_exclusive.join();
  EXPECT_TRUE(later_started);
  EXPECT_TRUE(second_exclusive_started);
  running.join();
  exclusive.join();

  // Once every pass is gone the gate is open.
  auto pass = gate.enter(false);
  SUCCEED();
}

}  // namespace
}  // namespace kestrava
