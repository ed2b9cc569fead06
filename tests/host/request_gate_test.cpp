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

// Waits (up to 30 s) until `done` holds; false when it never did.
template <class Pred>
bool wait_until(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  return done();
}

TEST(RequestGate, ExclusiveRequestHoldsBackOnlyLaterOnes) {
  RequestGate gate;
  std::atomic<bool> running_started{false}, running_release{false}, running_done{false};
  std::atomic<bool> exclusive_started{false}, exclusive_release{false};
  std::atomic<bool> later_started{false}, second_exclusive_started{false};

  std::thread running([&] {
    auto pass = gate.enter(false);
    running_started = true;
    wait_until([&] { return running_release.load(); });
    running_done = true;
  });
  ASSERT_TRUE(wait_until([&] { return running_started.load(); }));

  std::thread exclusive([&] {
    auto pass = gate.enter(true);
    exclusive_started = true;
    wait_until([&] { return exclusive_release.load(); });
  });
  EXPECT_TRUE(wait_until([&] { return exclusive_started.load(); }))
      << "the exclusive request waited for one already running";
  EXPECT_TRUE(gate.shut());

  std::thread later([&] {
    auto pass = gate.enter(false);
    later_started = true;
  });
  std::thread second_exclusive([&] {
    auto pass = gate.enter(true);
    second_exclusive_started = true;
  });
  // Both have reached the gate and wait there.
  EXPECT_TRUE(wait_until([&] { return gate.waiting() == 2; }));
  running_release = true;  // the request already running goes on and ends
  EXPECT_TRUE(wait_until([&] { return running_done.load(); }));
  EXPECT_FALSE(later_started);
  EXPECT_FALSE(second_exclusive_started);
  EXPECT_EQ(gate.waiting(), 2u);

  exclusive_release = true;
  later.join();
  second_exclusive.join();
  EXPECT_TRUE(later_started);
  EXPECT_TRUE(second_exclusive_started);
  running.join();
  exclusive.join();

  // Once every pass is gone the gate is open: nobody waits, and it is not shut.
  EXPECT_EQ(gate.waiting(), 0u);
  EXPECT_FALSE(gate.shut());
}

}  // namespace
}  // namespace kestrava
