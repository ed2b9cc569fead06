// Holds connections open against a local port as a leaking or hostile local program would:
//   connections_bench PORT slow|idle COUNT SECONDS
// slow: each connection sends a request head one byte a second; idle: each sends nothing.
// A connection the server closes is opened again, so that COUNT stay open throughout.
// Prints "reopened=N" at the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

int open_connection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: connections_bench PORT slow|idle COUNT SECONDS\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const bool slow = std::string(argv[2]) == "slow";
  const int count = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[4]);
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  const std::string head = "GET /api/heartbeat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Padding: " +
                           std::string(200, 'p') + "\r\n\r\n";
  struct Held {
    int fd;
    std::size_t sent;
  };
  std::vector<Held> held;
  for (int i = 0; i < count; ++i) held.push_back({open_connection(port), 0});
  long reopened = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (Held& h : held) {
      bool closed = h.fd < 0;
      if (!closed) {
        pollfd p{h.fd, POLLIN, 0};
        char buf[4096];
        closed = ::poll(&p, 1, 0) == 1 && ::recv(h.fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
      }
      if (!closed && slow) {
        closed = ::send(h.fd, head.data() + h.sent % head.size(), 1, MSG_NOSIGNAL) != 1;
        ++h.sent;
      }
      if (closed) {
        if (h.fd >= 0) ::close(h.fd);
        h = {open_connection(port), 0};
        ++reopened;
      }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  for (Held& h : held)
    if (h.fd >= 0) ::close(h.fd);
  std::printf("reopened=%ld\n", reopened);
  return 0;
}
