// Connections that hold the host without asking anything of it: 200 that send a request head
// one byte a second and 2,000 that stay open and silent. The heartbeat keeps answering
// throughout, and the slow heads are cut off at their deadline.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kSlow = 200;
constexpr int kIdle = 2000;

// Room for our sockets and the server's (which inherits the limit).
bool raise_open_files(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// True when the server has closed `fd` (a read gives the end, or the connection was reset).
bool closed_by_server(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  char c;
  return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

TEST(HostAbuse, SlowHeadsAndIdleConnectionsLeaveTheHeartbeatAnswering) {
  if (!raise_open_files(2 * (kSlow + kIdle) + 512)) GTEST_SKIP() << "the open-files limit is too low for this test";
  ServerUnderTest s;
  const auto opened = std::chrono::steady_clock::now();
  std::vector<int> slow, idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(connect_to(s.port()));
    ASSERT_GE(idle.back(), 0) << "idle connection " << i;
  }
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(connect_to(s.port()));
    ASSERT_GE(slow.back(), 0) << "slow connection " << i;
  }
  // A head that would take a minute at one byte a second.
  const std::string head = "GET /api/heartbeat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
                           "\r\nX-Padding: " + std::string(40, 'p') + "\r\n\r\n";
  auto probe = s.new_client();
  probe->set_read_timeout(2, 0);
  std::size_t sent = 0, answered = 0, asked = 0;
  // One byte a second on every slow connection, a heartbeat between the bytes; until the
  // slow heads are past their 10 s deadline.
  while (std::chrono::steady_clock::now() - opened < 12s && sent < head.size()) {
    for (int fd : slow) (void)::send(fd, head.data() + sent, 1, MSG_NOSIGNAL);
    ++sent;
    for (int i = 0; i < 2; ++i, ++asked) {
      auto r = probe->Get("/api/heartbeat");
      if (r && r->status == 200) ++answered;
    }
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(answered, asked) << "heartbeats went unanswered while the connections were held";
  int slow_closed = 0;
  for (int fd : slow) slow_closed += closed_by_server(fd) ? 1 : 0;
  EXPECT_EQ(slow_closed, kSlow) << "slow heads outlived their deadline";
  for (int fd : slow) ::close(fd);
  for (int fd : idle) ::close(fd);
  EXPECT_EQ(s.get("/api/heartbeat")->status, 200);
}

}  // namespace
}  // namespace kestrava::testing
