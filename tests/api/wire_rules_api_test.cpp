// The host's rules of the wire, black-box through the real program: heads over their caps
// are refused before they end, pipelined requests are answered in order, a second
// Content-Length is refused, byte ranges, and the listing sent in pieces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/raw_sql.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

// A connection of our own, to send part of a request and read what comes back.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // The limit holds for each recv, not for the whole read, so every piece that arrives starts
    // the 10 s again. Without it a server that neither answers nor closes would hang the test.
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A constructor cannot use ASSERT, so the outcome is kept for the test to check before it
    // sends.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Sends what the server takes; a server that has closed takes no more (no failure here).
  void send(const std::string& bytes) const { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything until the server closes (or 10 s pass).
  std::string read_to_end() const {
    std::string out;
    char buf[65536];
    // recv gives 0 when the server closes and -1 on the timeout or a reset. Both end the loop, and
    // what came before is still returned.
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Cuts from each "HTTP/1.1 " to the next line end, in the order received. The trailing space
// matters: a request line ends in "HTTP/1.1" and a line break, so an echoed one would not count as
// a reply.
std::vector<std::string> status_lines(const std::string& replies) {
  std::vector<std::string> out;
  for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1))
    out.push_back(replies.substr(at, replies.find("\r\n", at) - at));
  return out;
}

TEST(WireRules, HeadsOverTheirCapsAreRefusedBeforeTheyEnd) {
  ServerUnderTest s;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  std::string many_fields;
  // 101 fields and Host make 102 in the "header count" case.
  for (int i = 0; i < 101; ++i) many_fields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* what;
    std::string sent;  // never the whole request: a server that waited for the end would hang
    const char* status;
  } cases[] = {
      // A request line of 100 MiB, of which 1 MiB is sent.
      {"request line", "GET /" + std::string(std::size_t{1} << 20, 'a'), "HTTP/1.1 414 URI Too Long"},
      {"header bytes", "GET /api/heartbeat HTTP/1.1\r\n" + host + "X-Fill: " + std::string(std::size_t{1} << 20, 'b'),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"header count", "GET /api/heartbeat HTTP/1.1\r\n" + host + many_fields + "\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"target", "GET /api/" + std::string(9000, 'c') + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 414 URI Too Long"},
  };
  // Each case needs its own connection, because a refusal closes the one it came on.
  for (const auto& c : cases) {
    RawConnection conn(s.port());
    ASSERT_TRUE(conn.connected()) << c.what;
    // The refusal may come while bytes are still being sent. MSG_NOSIGNAL turns the signal of a
    // closed peer, which would end the test program, into an error that send ignores.
    conn.send(c.sent);
    const std::string reply = conn.read_to_end();
    // Comparing the whole list also demands exactly one reply: bytes left over from the refused
    // head must not be answered as another request.
    EXPECT_EQ(status_lines(reply), std::vector<std::string>{c.status}) << c.what;
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << c.what;
    EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos) << c.what;
  }
  // Just under the caps is served.
  std::string fields;
  // 98 fields, Host and Connection make exactly 100, which must pass where 102 were refused.
  for (int i = 0; i < 98; ++i) fields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(status_lines(s.raw("GET /api/heartbeat HTTP/1.1\r\n" + host + fields + "Connection: close\r\n\r\n")),
            std::vector<std::string>{"HTTP/1.1 200 OK"});
}

TEST(WireRules, PipelinedRequestsAreAnsweredInOrder) {
  ServerUnderTest s;
  // Leaves out the blank line that ends a head, so the last request can still add its Connection
  // field.
  const std::string head = " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  // The 404 stands in the middle so that a wrong order shows in the status lines, and so that an
  // error reply is seen to leave the connection open for the request after it.
  const std::string replies = s.raw("GET /api/heartbeat" + head + "\r\n" + "GET /api/nope" + head + "\r\n" +
                                    "GET /api/heartbeat" + head + "Connection: close\r\n\r\n");
  EXPECT_EQ(status_lines(replies),
            (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found", "HTTP/1.1 200 OK"}))
      << replies;
  // The text after the last blank line is the body of the third reply.
  EXPECT_EQ(replies.substr(replies.rfind("\r\n\r\n") + 4), R"({"status":"ok"})");
}

TEST(WireRules, ASecondContentLengthIsRefused) {
  ServerUnderTest s;
  const std::string head = "POST /api/ui-settings HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
                           "\r\nContent-Type: application/json\r\nConnection: close\r\n";
  // Two equal lengths are refused just like two that disagree. The body is 7 bytes long, so a
  // server that simply took the first length would find a complete request in both cases.
  for (const char* lengths : {"Content-Length: 7\r\nContent-Length: 7\r\n", "Content-Length: 7\r\nContent-Length: 2\r\n"}) {
    const std::string reply = s.raw(head + lengths + "\r\n" + R"({"a":1})");
    EXPECT_EQ(status_lines(reply), std::vector<std::string>{"HTTP/1.1 400 Bad Request"}) << lengths;
    EXPECT_TRUE(reply.ends_with(R"({"detail":"Bad Request"})")) << reply;
  }
  EXPECT_EQ(s.get("/api/ui-settings")->body, "{}") << "the refused body was taken";
}

TEST(WireRules, OneByteRangeIsPartialAndManyGetTheWholeFile) {
  // The start is put off until the page file is in place.
  ServerUnderTest s(ServerUnderTest::later);
  // 20 bytes, so the last valid offset is 19 and the expected bodies can be counted off by hand.
  const std::string page = "0123456789abcdefghij";
  s.write_file("frontend/page.txt", page);
  s.start();
  std::string many = "bytes=0-0";
  // Gives 0-0,1-1 up to 19-19 and round again: 2000 valid ranges in a value of about 10 kB, which
  // still has to pass the cap on header bytes.
  for (int i = 1; i < 2000; ++i) many += "," + std::to_string(i % 20) + "-" + std::to_string(i % 20);
  struct Case {
    std::string range;
    int status;
    std::string body;
    // Empty where the reply must not carry the header, since get_header_value gives an empty
    // string for a missing one. A suffix counts from the end (-3 of 20 is 17-19), an end past the
    // file is cut to 19, and a start at 20 has no byte to give, hence 416.
    std::string content_range;
  } cases[] = {
      {"bytes=2-5", 206, "2345", "bytes 2-5/20"},
      {"bytes=15-", 206, "fghij", "bytes 15-19/20"},
      {"bytes=-3", 206, "hij", "bytes 17-19/20"},
      {"bytes=18-100", 206, "ij", "bytes 18-19/20"},
      {"bytes=0-1,3-4", 200, page, ""},
      {many, 200, page, ""},
      {"bytes=20-", 416, R"({"detail":"Range Not Satisfiable"})", "bytes */20"},
  };
  for (const auto& c : cases) {
    // The messages below show only the first 40 characters of the range, as the long one would
    // flood the output.
    auto r = s.client().Get("/static/page.txt", {{"Range", c.range}});
    ASSERT_TRUE(r) << c.range.substr(0, 40);
    EXPECT_EQ(r->status, c.status) << c.range.substr(0, 40);
    EXPECT_EQ(r->body, c.body) << c.range.substr(0, 40);
    EXPECT_EQ(r->get_header_value("Content-Range"), c.content_range) << c.range.substr(0, 40);
  }
}

TEST(WireRules, TheListingComesInPiecesWithTheSameText) {
  ServerUnderTest s;
  std::string values;
  for (int i = 1; i <= 3000; ++i)
    values += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ", 'v" + std::to_string(i) +
              ".mp4', '/videos/v" + std::to_string(i) + ".mp4', 'タグ', '')";
  sql_exec("INSERT INTO videos (id, filename, file_path, tags, comment3) VALUES " + values, s.file("app.db"));
  auto r = s.get("/api/videos");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // A chunked reply carries no total length. The client joins the pieces, so the parse below fails
  // if one is lost or cut wrongly.
  EXPECT_EQ(r->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  const auto listing = nlohmann::json::parse(r->body);
  ASSERT_EQ(listing.size(), 3000u);
  EXPECT_EQ(listing[2999]["file_path"], "/videos/v3000.mp4");
  // None of the rows is marked ignored, so this listing is empty and must still be a complete JSON
  // array.
  EXPECT_EQ(s.get("/api/videos?show_ignored=true")->body, "[]");
}

}  // namespace
}  // namespace kestrava::testing
