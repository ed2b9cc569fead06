// Tasks launched by a handler start once its reply has been written, and start even when the
// client has gone before that: the host serving in this process, with routes of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "host/http_host.h"
#include "host/route.h"
#include "tasks/task_frame.h"

namespace kestrava {
namespace {

using namespace std::chrono_literals;

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_get(int fd, const std::string& path, int port) {
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
}

std::string read_all(int fd) {
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  return reply;
}

class ServingHost {
 public:
  explicit ServingHost(std::vector<RouteRow> routes) : port_(get_free_port()) {
    host_.set_routes(std::move(routes));
    thread_ = std::thread([this] { host_.run("127.0.0.1", port_); });
    for (int i = 0; i < 500; ++i) {  // until it listens
      const int fd = connect_to(port_);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  ~ServingHost() {
    host_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  HttpHost host_;
  int port_;
  std::thread thread_;
};

TEST(LaunchAfterReply, TaskStartsOnceTheReplyHasBeenWritten) {
  std::atomic<int> client{-1};
  std::promise<bool> reply_was_there;
  // The handler dawdles after launching: a task started at launch would look for the reply
  // in vain while the handler still runs.
  ServingHost host({{"GET", "/launch", route([&] {
                       launch_task([&] {
                         pollfd p{client.load(), POLLIN, 0};
                         reply_was_there.set_value(::poll(&p, 1, 100) == 1);
                       });
                       std::this_thread::sleep_for(300ms);
                       return started_reply();
                     })}});
  const int fd = connect_to(host.port());
  ASSERT_GE(fd, 0);
  client = fd;
  send_get(fd, "/launch", host.port());
  auto started = reply_was_there.get_future();
  ASSERT_EQ(started.wait_for(5s), std::future_status::ready) << "the task never started";
  EXPECT_TRUE(started.get()) << "the task started before the reply was written";
  EXPECT_TRUE(read_all(fd).starts_with("HTTP/1.1 200")) << "the reply";
  ::close(fd);
  wait_for_tasks();
}

TEST(LaunchAfterReply, TaskStartsWhenTheClientLeftBeforeTheReply) {
  std::promise<void> ran;
  ServingHost host({{"GET", "/launch", route([&] {
                       std::this_thread::sleep_for(200ms);  // the client is gone by now
                       launch_task([&] { ran.set_value(); });
                       return started_reply();
                     })}});
  const int fd = connect_to(host.port());
  ASSERT_GE(fd, 0);
  send_get(fd, "/launch", host.port());
  ::close(fd);
  ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready) << "the held task was lost";
  wait_for_tasks();  // and counted as ended
}

}  // namespace
}  // namespace kestrava
