// Launch routes through the real program: the task starts after the reply, and still starts
// when the client did not stay for the reply.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

TEST(LaunchApi, TaskRunsAfterTheReplyAndWhenTheClientHasGone) {
  ServerUnderTest s;
  auto r = s.get("/api/start-scan");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"message":"開始しました"})");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 0件", 10s));

  // A client that sends its request and leaves at once: the reply goes nowhere, the task
  // it launched runs all the same.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(s.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string request = "GET /api/clean-ghosts HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) + "\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  ::close(fd);
  EXPECT_TRUE(wait_for_log(s, "▶ リンク切れ整理を開始します...", 10s)) << "the launch was lost";
}

}  // namespace
}  // namespace kestrava::testing
