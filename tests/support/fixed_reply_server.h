// A listening socket of the test's own on 127.0.0.1 that answers every connection with one
// fixed HTTP reply (or, made silent, accepts and never answers), until the end of its scope.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace kestrava::testing {

class FixedReplyServer {
 public:
  // `json`: the body of a 200 reply; nullopt-like empty text with `silent`: no reply at all.
  explicit FixedReplyServer(std::string json, bool silent = false)
      : reply_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json),
        silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FixedReplyServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  FixedReplyServer(const FixedReplyServer&) = delete;
  FixedReplyServer& operator=(const FixedReplyServer&) = delete;

  int port() const { return port_; }  // 0 when the socket could not listen

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;  // wakes to see whether the scope has ended
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      if (!silent_) {
        std::string head;
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::read(c, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<std::size_t>(n));
        }
        [[maybe_unused]] const ssize_t w = ::write(c, reply_.data(), reply_.size());
        ::close(c);
      } else {
        held_.push_back(c);  // closed with the server, after its clients gave up
      }
    }
    for (int c : held_) ::close(c);
  }

  std::string reply_;
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;  // touched by the serving thread alone
  std::thread thread_;
};

}  // namespace kestrava::testing
