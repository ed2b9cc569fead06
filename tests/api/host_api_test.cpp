// The HTTP host, black-box through the real program: start-up, 404/405/422/500, the page,
// the static mounts and their walls, and the worker pool under idle keep-alive connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test runs its own server in a fresh working directory and judges it by the status, headers
// and body of its replies, by its output and by the files it leaves. Where files or a database
// must exist before start-up, the test builds `ServerUnderTest` with `later`, prepares the
// directory and then calls `start()`; otherwise the constructor starts the server and rows are
// added to the running server's `app.db`. Most requests go through an HTTP client, but targets
// that must arrive exactly as spelled go through `raw`. ASSERT guards what later lines depend on,
// EXPECT the rest.
TEST(HostApi, StartsInAnEmptyDirectoryPrintsItsAddressAndOpensTheBrowserLater) {
  ServerUnderTest s;
  // Read once the constructor is done, so start-up time doesn't count towards the 1000 ms checked
  // below.
  const auto line_seen = std::chrono::steady_clock::now();
  std::string line = s.output().substr(0, s.output().find('\n'));
  if (testing_windows_build()) {  // the platform's line end
    EXPECT_TRUE(line.ends_with('\r')) << line;
    // A failed EXPECT doesn't stop the test, so the check is repeated: without it `pop_back` would
    // cut a real character, or act on an empty string.
    if (line.ends_with('\r')) line.pop_back();
  }
  EXPECT_EQ(line, s.url());
  EXPECT_TRUE(fs::is_regular_file(s.workdir() / "app.db"));
  EXPECT_TRUE(fs::is_directory(s.workdir() / "thumbnails"));
  EXPECT_TRUE(fs::is_directory(s.workdir() / "frontend"));

  ASSERT_TRUE(s.wait_for_xdg_open_calls(1, 15s));
  EXPECT_GE(std::chrono::steady_clock::now() - line_seen, 1000ms) << "the browser opened too soon";
  // Under Wine the shell hands the address on through its browser bridge, which adds the root's "/".
  EXPECT_EQ(s.xdg_open_calls(), std::vector<std::string>{testing_windows_build() ? s.url() + "/" : s.url()});

  // The mount works although its directory was just created and is empty: a missing file is 404,
  // while the missing page below is 500.
  EXPECT_EQ(s.get("/thumbnails/1.jpg")->status, 404);
  // Without index.html the page fails, and only the page.
  EXPECT_EQ(s.get("/")->status, 500);
  auto videos = s.get("/api/videos");
  EXPECT_EQ(videos->status, 200);
  EXPECT_EQ(videos->body, "[]");
}

// A path no route has is 404, a known path with another method is 405, and a matched route whose
// argument or body doesn't parse is 422. So GET /api/videos/delete is 405, a trailing slash isn't
// dropped, and `show_ignored` takes YES in capitals but not an empty value.
TEST(HostApi, StatusOfRequestsThatFitNoRoute) {
  ServerUnderTest s;
  struct Case {
    const char* method;
    const char* target;
    const char* body;  // sent as application/json when not null
    int status;
  } cases[] = {
      {"GET", "/api/nope", nullptr, 404},
      {"GET", "/nope", nullptr, 404},
      {"GET", "/api/videos/", nullptr, 404},
      {"GET", "/api/play/", nullptr, 404},
      {"GET", "/api/videos/delete", nullptr, 405},
      {"POST", "/api/heartbeat", "{}", 405},
      {"PUT", "/api/settings", "{}", 405},
      {"DELETE", "/api/videos", nullptr, 405},
      {"GET", "/api/play/abc", nullptr, 422},
      {"GET", "/api/play/1.5", nullptr, 422},
      {"GET", "/api/videos?show_ignored=maybe", nullptr, 422},
      {"GET", "/api/videos?show_ignored=", nullptr, 422},
      {"GET", "/api/videos?show_ignored=YES", nullptr, 200},
      {"GET", "/api/videos?show_ignored=0", nullptr, 200},
      {"POST", "/api/videos/delete", "{}", 422},
      {"POST", "/api/videos/delete", "[1]", 422},
      {"POST", "/api/videos/delete", "not json", 422},
      {"POST", "/api/videos/delete", R"({"video_ids":"1"})", 422},
      {"POST", "/api/videos/abc/stars", R"({"star_count":1})", 422},
      {"POST", "/api/videos/1/stars", R"({"star_count":"many"})", 422},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.target;
    if (c.body) {
      req.body = c.body;
      req.set_header("Content-Type", "application/json");
    }
    // A new client for each case keeps one refused request from affecting the connection of the
    // next.
    httplib::Result r = s.new_client()->send(req);
    ASSERT_TRUE(r) << c.method << " " << c.target;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.target << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << c.target;
    EXPECT_TRUE(nlohmann::json::accept(r->body)) << c.target;
    // A 405 reply has to name the methods that the path does accept.
    if (c.status == 405) {
      EXPECT_TRUE(r->has_header("Allow")) << c.target;
    }
  }
}

TEST(HostApi, RefusedBodyLeavesTheCatalogueAlone) {
  ServerUnderTest s;
  sql_exec("INSERT INTO videos (id, filename, file_path, tags, comment3) VALUES (1, 'a.mp4', '/videos/a.mp4', '', '')", s.file("app.db"));
  // Id 1 exists, so only the wrong key, `ids` for `video_ids`, keeps the row from being deleted.
  auto r = s.post_json("/api/videos/delete", R"({"ids":[1]})");
  EXPECT_EQ(r->status, 422);
  // Compared as text, so the order of the keys and the echo of the refused input are fixed too.
  EXPECT_EQ(r->body, R"({"detail":[{"type":"missing","loc":["body","video_ids"],"msg":"Field required","input":{"ids":[1]}}]})");
  EXPECT_EQ(nlohmann::json::parse(s.get("/api/videos")->body).size(), 1u);
  // A failure the handler expects is a 200 reply that carries `error`.
  auto play = s.get("/api/play/999");
  EXPECT_EQ(play->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(play->body).contains("error")) << play->body;
}

TEST(HostApi, UncaughtFailureIs500AndServingGoesOn) {
  ServerUnderTest s(ServerUnderTest::later);
  // A catalogue made by another program whose videos table lacks most columns.
  sql_exec("CREATE TABLE videos (id INTEGER NOT NULL PRIMARY KEY, filename VARCHAR)", s.file("app.db"));
  s.start();
  // The second round shows that the first failure left nothing broken, and the heartbeat that a
  // route without the damaged table still answers.
  for (int round = 0; round < 2; ++round) {
    auto r = s.get("/api/videos");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // The body is fixed text and carries nothing of the SQL error.
    EXPECT_EQ(r->body, R"({"detail":"Internal Server Error"})");
    EXPECT_EQ(s.get("/api/heartbeat")->status, 200);
  }
}

TEST(HostApi, ServesThePageUnchanged) {
  ServerUnderTest s(ServerUnderTest::later);
  // A byte order mark, mixed CRLF and LF, and Japanese text: re-encoding or line-end translation
  // would change the bytes and fail the comparison.
  const std::string page = "\xEF\xBB\xBF<!DOCTYPE html>\r\n<title>動画カタログ</title>\n<script src=\"/static/app.js\"></script>";
  s.write_file("frontend/index.html", page);
  s.start();
  for (const char* target : {"/", "/static/index.html"}) {
    auto r = s.get(target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << target;
    EXPECT_EQ(r->body, page) << target;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8") << target;
  }
  // Asking for compression changes nothing: the bytes go out as they lie.
  auto gz = s.client().Get("/", {{"Accept-Encoding", "gzip, deflate, br"}});
  // An absent header reads as an empty string, so this means that no encoding was applied.
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(gz->body, page);
  // Routes answer their own method only; HEAD of a GET route must not run it.
  EXPECT_EQ(s.head("/")->status, 405);
  // If HEAD ran the GET handler, this request would end the server and the heartbeat below would
  // fail.
  EXPECT_EQ(s.head("/api/shutdown")->status, 405);
  EXPECT_EQ(s.get("/api/heartbeat")->status, 200);  // still alive
}

TEST(HostApi, StaticMountsServeTheirFilesAndNothingBeyond) {
  ServerUnderTest s(ServerUnderTest::later);
  s.write_file("frontend/static/app.js", "export const x = 1;\n");
  s.write_file("frontend/style.css", "p{}");
  // 4 + 3000 + 2 = 3006 bytes, mostly NUL, so a body handled as a C string would be cut after the
  // first four.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\0') + "\xFF\xD9";
  s.write_file("thumbnails/12.jpg", jpeg);
  // Real files wait outside the mounts: this one for the links and the targets that name
  // `scratch`, the next for those that climb one level from `frontend`. A refusal then can't be
  // explained by the file being absent.
  write_file(s.scratch() / "secret.txt", "TOP-SECRET");
  s.write_file("secret.txt", "TOP-SECRET");
  fs::create_directories(s.workdir() / "frontend");
  fs::create_symlink(s.scratch() / "secret.txt", s.workdir() / "frontend" / "leak.txt");
  fs::create_directory_symlink(s.scratch(), s.workdir() / "frontend" / "outdir");
  s.start();

  // `/static` stands for `frontend`, so `/static/static/app.js` is `frontend/static/app.js`.
  struct Served {
    const char* target;
    const char* type;
  } served[] = {
      {"/static/static/app.js", "text/javascript; charset=utf-8"},
      {"/static/style.css", "text/css; charset=utf-8"},
      {"/thumbnails/12.jpg", "image/jpeg"},
  };
  for (const auto& c : served) {
    auto r = s.get(c.target);
    EXPECT_EQ(r->status, 200) << c.target;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.target;
  }
  EXPECT_EQ(s.get("/thumbnails/12.jpg")->body, jpeg);
  auto head = s.head("/thumbnails/12.jpg");
  EXPECT_EQ(head->status, 200);
  // Unlike the routes, a mount answers HEAD, and gives the length GET would send, 3006.
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(jpeg.size()));
  EXPECT_EQ(s.post("/static/style.css", "x", "text/plain")->status, 405);

  // The targets cover a missing slash after the mount name, directories, absent files, `..` plain
  // and escaped in either case, absolute paths, backslashes, links that lead out and an embedded
  // NUL. `%252e` decodes once to the literal `%2e`, and must not be decoded again into a dot.
  const char* refused[] = {
      "/staticindex.html",  // a plain prefix match would serve frontend/index.html
      "/static",
      "/static/",
      "/static/static",
      "/thumbnails/99.jpg",
      "/thumbnails12.jpg",
      "/static/../secret.txt",
      "/static/../../scratch/secret.txt",
      "/static/%2e%2e/secret.txt",
      "/static/%2E%2E%2Fsecret.txt",
      "/static/..%2f..%2fscratch%2fsecret.txt",
      "/static/%252e%252e/secret.txt",
      "/static//etc/passwd",
      "/static/%2fetc%2fpasswd",
      "/static/..%5csecret.txt",
      "/static/\\..\\secret.txt",
      "/static/leak.txt",
      "/static/outdir/secret.txt",
      "/static/style.css%00.png",
      "/thumbnails/../secret.txt",
      "/thumbnails/%2e%2e/%2e%2e/scratch/secret.txt",
  };
  for (const char* target : refused) {
    // As a `string_view`, `==` compares the text; on two `const char*` it would compare addresses.
    const std::string_view t = target;
    if (testing_windows_build() && (t == "/static/leak.txt" || t == "/static/outdir/secret.txt")) {
      std::printf("skipped under Wine: %s (Wine shows a Unix symbolic link to a Windows program as a plain file)\n",
                  target);
      continue;
    }
    // Written by hand so that dot segments, backslashes and escapes reach the server unaltered by
    // a client. `Connection: close` asks it to end the connection after this one reply.
    const std::string reply = s.raw(std::string("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(s.port()) + "\r\nConnection: close\r\n\r\n");
    // Either status will do, as a target may be refused as malformed or as not found. The next
    // check searches the whole reply, so a leak under an error status fails as well.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 404") || reply.starts_with("HTTP/1.1 400")) << target << "\n" << reply;
    EXPECT_EQ(reply.find("TOP-SECRET"), std::string::npos) << target;
  }
}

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

// True while the server has neither closed nor reset the connection.
bool still_open(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

TEST(HostApi, IdleKeepAliveConnectionsDoNotDelayAHeartbeat) {
  ServerUnderTest s;
  // A page's keep-alive connections, each idle after one request (the host closes them after
  // 2 s), and preconnected sockets that never sent one (closed after 10 s).
  std::vector<int> kept, preconnected;
  const std::string request = "GET /api/heartbeat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) + "\r\n\r\n";
  for (int i = 0; i < 8; ++i) {
    const int fd = connect_to(s.port());
    ASSERT_GE(fd, 0);
    kept.push_back(fd);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string reply;
    char buf[1024];
    for (ssize_t n; !reply.ends_with(R"({"status":"ok"})") && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
      reply.append(buf, static_cast<std::size_t>(n));
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    ASSERT_NE(reply.find("Keep-Alive: "), std::string::npos) << reply;
  }
  for (int i = 0; i < 8; ++i) {
    preconnected.push_back(connect_to(s.port()));
    ASSERT_GE(preconnected.back(), 0);
  }
  // A heartbeat that waited behind any of them would come only once that connection had
  // been closed for idling: its answer while every one is still open shows it did not wait.
  auto probe = s.new_client();
  probe->set_read_timeout(30, 0);
  auto r = probe->Get("/api/heartbeat");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  for (int fd : kept) EXPECT_TRUE(still_open(fd)) << "the heartbeat waited for a kept-alive connection to idle out";
  for (int fd : preconnected) EXPECT_TRUE(still_open(fd)) << "the heartbeat waited for a preconnected socket to time out";
  for (int fd : kept) ::close(fd);
  for (int fd : preconnected) ::close(fd);
}

TEST(HostApi, RunsWithoutUsableStandardStreams) {
  for (auto streams : {ServerOptions::Streams::closed, ServerOptions::Streams::broken_pipe}) {
    ServerOptions options;
    options.streams = streams;
    ServerUnderTest s(options);  // its address comes from the browser fake
    // A background task logs lines to the missing output.
    EXPECT_EQ(s.get("/api/start-scan")->status, 200);
    // The scan has written every line of its own once its last one is in the log.
    bool ended = false;
    for (auto until = std::chrono::steady_clock::now() + 30s; !ended && std::chrono::steady_clock::now() < until;) {
      ended = s.get("/api/logs")->body.find("スキャン終了") != std::string::npos;
      if (!ended) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ended) << static_cast<int>(streams);
    EXPECT_EQ(s.get("/api/heartbeat")->status, 200) << static_cast<int>(streams);
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(nlohmann::json::parse(s.get("/api/logs")->body)["logs"].empty());
  }
}

}  // namespace
}  // namespace kestrava::testing
