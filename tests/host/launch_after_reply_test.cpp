// The job of a launch reply starts once its reply has been written, and starts even when the
// client has gone before that; a handler that throws never starts one: the host serving in
// this process, with routes of the test's own bound to a workspace's context, whose task
// runner takes the jobs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/http_host.h"
#include "host/route.h"
#include "support/test_env.h"
#include "tasks/task_frame.h"

namespace kestrava {
namespace {

using namespace std::chrono_literals;

// Runs a real HttpHost on a loopback port and checks when the job carried by a LaunchReply runs
// compared with its reply. A test builds a ServingHost with its own routes, opens a raw socket
// with connect_to, writes a request with send_get and, where the reply matters, collects it with
// read_all. The host passes the job to its launcher, which submits it to the TaskRunner, so tests
// learn of it through promises, an atomic or wait_idle. Locals that a job or handler captures are
// declared before the host, so the host is destroyed first.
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
  // "Connection: close" asks the host to close the socket after the reply, which is what lets
  // read_all see its end.
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would kill the
  // test process. A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
}

std::string read_all(int fd) {
  std::string reply;
  char buf[4096];
  // The loop ends at 0, when the host has closed its side, or at -1 on an error; whatever arrived
  // until then is returned.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  return reply;
}

class ServingHost {
 public:
  explicit ServingHost(std::vector<RouteRow> routes) {
    host_.set_routes(std::move(routes));
    std::promise<void> listening;
    host_.set_startup_hook([&] { listening.set_value(); });
    thread_ = std::thread([this] { host_.run("127.0.0.1", 0); });
    listening.get_future().wait();
    port_ = host_.port();
  }
  ~ServingHost() {
    host_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  HttpHost host_;
  int port_ = 0;
  std::thread thread_;
};

TEST(LaunchAfterReply, TaskStartsOnceTheReplyHasBeenWritten) {
  testing::TempWorkdir wd;
  std::atomic<int> client{-1};
  std::promise<bool> reply_was_there;
  // The job looks for the reply on the client's socket the moment it starts.
  ServingHost host({{"GET", "/launch", route(wd.ctx(), [&](const Context&) {
                       return LaunchReply{started_reply(), [&] {
                                            pollfd p{client.load(), POLLIN, 0};
                                            reply_was_there.set_value(::poll(&p, 1, 100) == 1);
                                          }};
                     })}});
  const int fd = connect_to(host.port());
  ASSERT_GE(fd, 0);
  client = fd;
  send_get(fd, "/launch", host.port());
  auto started = reply_was_there.get_future();
  ASSERT_EQ(started.wait_for(5s), std::future_status::ready) << "the task never started";
  EXPECT_TRUE(started.get()) << "the task started before the reply was written";
  const std::string reply = read_all(fd);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << "the reply";
  EXPECT_TRUE(reply.ends_with("\r\n\r\n{\"message\":\"開始しました\"}")) << reply;
  EXPECT_NE(reply.find("Content-Length: 32\r\n"), std::string::npos) << reply;
  ::close(fd);
  wd.tasks.wait_idle();
}

TEST(LaunchAfterReply, TaskStartsWhenTheClientLeftBeforeTheReply) {
  testing::TempWorkdir wd;
  std::promise<void> handled, client_left, ran;
  // The handler is held until the client has reset its connection: the reply then finds the
  // connection gone.
  ServingHost host({{"GET", "/launch", route(wd.ctx(), [&](const Context&) {
                       handled.set_value();
                       client_left.get_future().wait();
                       return LaunchReply{started_reply(), [&] { ran.set_value(); }};
                     })}});
  const int fd = connect_to(host.port());
  ASSERT_GE(fd, 0);
  send_get(fd, "/launch", host.port());
  ASSERT_EQ(handled.get_future().wait_for(5s), std::future_status::ready) << "the request never reached the handler";
  const linger reset{1, 0};  // closed with a reset, not an orderly end the host could still write into
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  ::close(fd);
  client_left.set_value();
  ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready) << "the held task was lost";
  wd.tasks.wait_idle();  // and counted as ended
}

TEST(LaunchAfterReply, TheReplyOfALaunchIsByteForByteThatOfItsJson) {
  testing::TempWorkdir wd;
  ServingHost host({{"GET", "/json", route([] { return started_reply(); })},
                    {"GET", "/launch", route(wd.ctx(), [](const Context&) { return LaunchReply{started_reply(), [] {}}; })}});
  auto fetch = [&](const std::string& path) {
    const int fd = connect_to(host.port());
    EXPECT_GE(fd, 0);
    send_get(fd, path, host.port());
    std::string reply = read_all(fd);
    ::close(fd);
    return reply;
  };
  const std::string plain = fetch("/json");
  EXPECT_TRUE(plain.starts_with("HTTP/1.1 200")) << plain;
  EXPECT_EQ(fetch("/launch"), plain);
  wd.tasks.wait_idle();
}

TEST(LaunchAfterReply, AHandlerThatThrowsAfterBuildingItsLaunchStartsNothing) {
  testing::TempWorkdir wd;
  std::atomic<bool> ran{false};
  ServingHost host({{"GET", "/launch", route(wd.ctx(), [&](const Context&) -> LaunchReply {
                       LaunchReply launch{started_reply(), [&] { ran = true; }};
                       throw std::runtime_error("a failure after the launch was built");
                       return launch;
                     })}});
  const int fd = connect_to(host.port());
  ASSERT_GE(fd, 0);
  send_get(fd, "/launch", host.port());
  EXPECT_TRUE(read_all(fd).starts_with("HTTP/1.1 500")) << "the reply";
  ::close(fd);
  wd.tasks.wait_idle();
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace kestrava
