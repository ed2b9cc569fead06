// What a request body must be, through the real program: JSON routes take application/json
// only, the upload multipart/form-data only (422 otherwise); a body over its cap (8 MiB of
// JSON, 64 MiB for the tags batch, 256 MiB of upload) is answered 413 and the connection
// ends without the rest being read — the server never waits for bytes that were not sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Sends `head` then `body` from a thread of its own (the server may stop reading and close
// early) while reading the reply until the server closes; the status, 0 when none came.
int status_of_exchange(int port, const std::string& head, const std::string& body = "") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 0;
  }
  std::thread sender([&] {
    const std::string bytes = head + body;
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the server has closed: it read what it needed
      sent += static_cast<std::size_t>(n);
    }
  });
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  return reply.starts_with("HTTP/1.1 ") && reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

TEST(BodyRulesApi, JsonRoutesTakeApplicationJsonOnly) {
  ServerUnderTest s;
  const std::string body = R"({"video_ids":[]})";
  struct Case {
    const char* content_type;  // nullptr: no Content-Type header
    int status;
  } cases[] = {
      {nullptr, 422},
      {"text/plain", 422},
      {"application/x-www-form-urlencoded", 422},
      {"multipart/form-data; boundary=x", 422},
      {"application/json", 200},
      {"Application/JSON; charset=UTF-8", 200},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/videos/restore_from_db";
    req.body = body;
    if (c.content_type) req.set_header("Content-Type", c.content_type);
    auto r = s.new_client()->send(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << (c.content_type ? c.content_type : "(none)") << ": " << r->body;
  }
  // The upload: a CSV sent as it is, or as JSON, is no form.
  EXPECT_EQ(s.post("/api/import-csv", "ID,Tags\r\n", "text/csv")->status, 422);
  EXPECT_EQ(s.post("/api/import-csv", "{}", "application/json")->status, 422);
  EXPECT_EQ(s.post_file("/api/import-csv", "file", "tags.csv", "ID,Tags\r\n")->status, 200);
}

TEST(BodyRulesApi, BodiesOverTheirCapAre413WithoutTheRestBeingRead) {
  ServerUnderTest s;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  // Headers alone announce too much: answered at once. A server that went on to read the
  // body would wait for it in vain and answer 400 when its read timed out.
  EXPECT_EQ(status_of_exchange(s.port(), "POST /api/videos/delete HTTP/1.1\r\n" + host +
                                             "Content-Type: application/json\r\nContent-Length: " +
                                             std::to_string(8 * kMiB + 1) + "\r\n\r\n"),
            413);
  // The tags batch has a cap of its own, of 64 MiB (above 8 MiB it is taken: tags_batch_api_test).
  EXPECT_EQ(status_of_exchange(s.port(), "POST /api/videos/tags_batch HTTP/1.1\r\n" + host +
                                             "Content-Type: application/json\r\nContent-Length: " +
                                             std::to_string(64 * kMiB + 1) + "\r\n\r\n"),
            413);
  EXPECT_EQ(status_of_exchange(s.port(), "POST /api/import-csv HTTP/1.1\r\n" + host +
                                             "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                                             std::to_string(256 * kMiB + 1) + "\r\n\r\n"),
            413);
  // A chunked body has no length to tell: it is read up to the cap and no further (its
  // last chunk never comes).
  std::string chunks;
  for (int i = 0; i < 9; ++i) chunks += "100000\r\n" + std::string(kMiB, ' ') + "\r\n";
  EXPECT_EQ(status_of_exchange(s.port(),
                               "POST /api/videos/delete HTTP/1.1\r\n" + host +
                                   "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                               chunks),
            413);
  EXPECT_EQ(s.get("/api/heartbeat")->status, 200);

  // Within the caps: a selection of 100,000 ids, and an upload larger than the JSON cap.
  std::string ids;
  for (int id = 1; id <= 100'000; ++id) ids += (id == 1 ? "" : ",") + std::to_string(id);
  auto selection = s.post_json("/api/videos/restore_from_db", R"({"video_ids":[)" + ids + "]}");
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->status, 200) << selection->body;
  auto upload = s.post_file("/api/import-csv", "file", "tags.csv", "ID,Tags\r\n" + std::string(9 * kMiB, 'x'));
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 200);
}

}  // namespace
}  // namespace kestrava::testing
