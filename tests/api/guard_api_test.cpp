// The request guard wired into the real program: forged hosts, requests of other sites and
// look-alike origins are refused before any handler runs, and nothing changes — the files,
// the catalogue, the settings, the activity log (no task), the desktop programs, the
// process. The page's own requests and a bare command-line client pass.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs a live server on a scratch folder and checks both sides of its request filter: what must be
// refused leaves no trace, and what the page itself sends gets through. The fixture lays out three
// files with matching rows and waits for the browser launch, so that a baseline taken afterwards
// stays stable. Requests go out as raw text through send() and come back through parse_reply();
// the refusal test then compares a fresh observe() with its baseline after every case.
struct RawReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Text that does not start as an HTTP/1.1 reply gives status 0, which no case expects, so an empty
// answer fails the status check instead of throwing in stoi. In "HTTP/1.1 403 Forbidden" the code
// stands at offset 9, and 12 characters are the least that hold it.
RawReply parse_reply(const std::string& text) {
  RawReply r;
  if (!text.starts_with("HTTP/1.1 ") || text.size() < 12) return r;
  r.status = std::stoi(text.substr(9, 3));
  const auto head_end = text.find("\r\n\r\n");
  std::size_t pos = text.find("\r\n") + 2;
  // The last header line ends at head_end itself, which puts pos at head_end + 2 and stops the
  // loop before the blank line.
  while (pos < head_end) {
    const auto end = text.find("\r\n", pos);
    const std::string line = text.substr(pos, end - pos);
    const auto colon = line.find(':');
    // Split at the first colon only, so a value with colons of its own, such as a URL with a port,
    // stays whole.
    r.headers.emplace_back(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
    pos = end + 2;
  }
  if (head_end != std::string::npos) r.body = text.substr(head_end + 4);
  return r;
}

// What a refused request must leave as it was.
struct Observed {
  std::vector<bool> files;
  std::string listing, hidden, settings, ui_settings, logs;
  std::vector<std::string> xdg_open, zenity;
  bool running = false;
  // Compares member by member, so a field added here is checked after each case without further
  // code, provided observe() fills it.
  bool operator==(const Observed&) const = default;
};

class GuardApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page has to exist for the case that fetches "/" and expects 200; `later` leaves the
    // start to this method, so the file can be written first.
    s.write_file("frontend/index.html", "<p>page</p>");
    s.start();
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
      videos.push_back(s.scratch() / "videos" / name);
      // The content does not matter: the tests look only at whether the file exists.
      write_file(videos.back(), "not really a video");
    }
    ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + (s.scratch() / "videos").string() +
                                               R"(","thumb_size":320})")->status, 200);
    // Rows go straight into the database instead of through a scan, which would write to the
    // activity log that the refusal test needs empty.
    for (std::size_t i = 0; i < videos.size(); ++i)
      sql_exec("INSERT INTO videos (id, filename, file_path, tags, star_count, comment3) VALUES (" +
                   std::to_string(i + 1) + ", '" + videos[i].filename().string() + "', '" + videos[i].string() +
                   "', 'keep', 0, '')",
               s.file("app.db"));
    // The browser is opened once at start; wait for it so that it is part of the baseline.
    ASSERT_TRUE(s.wait_for_xdg_open_calls(1, 15s));
  }

  // Reads the state through the server's own GET routes, so these must neither log nor change
  // anything, or two snapshots in a row would differ.
  Observed observe() {
    Observed o;
    for (const auto& v : videos) o.files.push_back(fs::exists(v));
    o.listing = body_of("/api/videos");
    o.hidden = body_of("/api/videos?show_ignored=true");
    o.settings = body_of("/api/settings");
    o.ui_settings = body_of("/api/ui-settings");
    o.logs = body_of("/api/logs");
    o.xdg_open = s.xdg_open_calls();
    o.zenity = s.zenity_calls();
    o.running = s.running();
    return o;
  }

  std::string body_of(const std::string& target) {
    auto r = s.get(target);
    // A server that has gone away yields this text instead of a null dereference, so the snapshot
    // differs from the baseline and the case is reported by name.
    return r ? r->body : "(no reply)";
  }

  // "{method} {target} HTTP/1.1", the given header lines, Content-Length for a body, and
  // Connection: close.
  RawReply send(const std::string& method, const std::string& target, const std::vector<std::string>& headers,
                const std::string& body = "") {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    // Lines are written as given, without checks or additions, which lets a case forge Host, leave
    // it blank or send it twice.
    for (const auto& h : headers) text += h + "\r\n";
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n" + body;
    return parse_reply(s.raw(text));
  }

  ServerUnderTest s{ServerUnderTest::later};
  // Index i belongs to record id i + 1: videos[2] is the file of id 3.
  std::vector<fs::path> videos;
};

// One request and the status it must get. `headers` holds whole lines; send() adds Content-Length
// and Connection itself.
struct Case {
  std::string name;
  std::string method;
  std::string target;
  std::vector<std::string> headers;
  std::string body;
  int status;
};

TEST_F(GuardApi, RefusedRequestsChangeNothing) {
  const Observed before = observe();
  ASSERT_EQ(before.files, std::vector<bool>(3, true));
  ASSERT_EQ(before.logs, R"({"logs":[]})");

  const std::string p = std::to_string(s.port());
  const std::string host = "Host: 127.0.0.1:" + p;
  const std::string json = "Content-Type: application/json";
  const std::string all = R"({"video_ids":[1,2,3]})";
  const std::vector<std::string> image_tag = {host, "Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: no-cors",
                                              "Sec-Fetch-Dest: image"};
  const std::vector<std::string> same_site = {host, "Sec-Fetch-Site: same-site", "Sec-Fetch-Mode: no-cors"};
  const std::vector<Case> cases = {
      // Forged hosts: a DNS-rebinding page, or anything that is not our name and port.
      {"rebinding host", "POST", "/api/videos/delete", {"Host: rebind.example:" + p, json}, all, 403},
      {"any address", "GET", "/api/shutdown", {"Host: 0.0.0.0:" + p}, "", 403},
      {"trailing dot", "GET", "/api/start-scan", {"Host: localhost.:" + p}, "", 403},
      {"ipv6 loopback", "GET", "/api/play/1", {"Host: [::1]:" + p}, "", 403},
      {"other port", "GET", "/api/select-folder", {"Host: 127.0.0.1:" + std::to_string(s.port() + 1)}, "", 403},
      {"empty host", "GET", "/api/shutdown", {"Host: "}, "", 400},  // an empty header reads as none
      {"two hosts", "POST", "/api/videos/delete", {host, host, json}, all, 400},
      // Requests of another page that change things, by GET.
      {"cross-site shutdown", "GET", "/api/shutdown", image_tag, "", 403},
      {"cross-site scan", "GET", "/api/start-scan", image_tag, "", 403},
      {"cross-site play", "GET", "/api/play/1", image_tag, "", 403},
      {"cross-site folder dialog", "GET", "/api/select-folder", image_tag, "", 403},
      {"same-site shutdown", "GET", "/api/shutdown", same_site, "", 403},
      {"same-site scan", "GET", "/api/start-scan", same_site, "", 403},
      {"same-site play", "GET", "/api/play/1", same_site, "", 403},
      {"same-site folder dialog", "GET", "/api/select-folder", same_site, "", 403},
      {"link to an api route", "GET", "/api/shutdown",
       {host, "Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: navigate"}, "", 403},
      // ... and by a form's simple POST.
      {"cross-site text/plain delete", "POST", "/api/videos/delete",
       {host, "Origin: http://evil.example", "Sec-Fetch-Site: cross-site", "Content-Type: text/plain"}, all, 403},
      {"old browser's text/plain delete", "POST", "/api/videos/delete",
       {host, "Origin: http://evil.example", "Content-Type: text/plain"}, all, 403},
      {"null origin", "POST", "/api/videos/delete", {host, "Origin: null", json}, all, 403},
      {"look-alike origin", "POST", "/api/videos/delete",
       {host, "Origin: http://127.0.0.1:" + p + ".evil.example", json}, all, 403},
      {"referer only", "GET", "/api/shutdown", {host, "Referer: http://evil.example/page.html"}, "", 403},
      {"preflight", "OPTIONS", "/api/videos/delete",
       {host, "Origin: http://evil.example", "Access-Control-Request-Method: POST"}, "", 405},
      // Controls that pass (and change nothing themselves).
      {"bare client", "GET", "/api/status", {host}, "", 200},
      {"localhost", "GET", "/api/videos", {"Host: LOCALHOST:" + p}, "", 200},
      {"the page's own call", "GET", "/api/videos",
       {host, "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: cors", "Referer: http://127.0.0.1:" + p + "/"}, "", 200},
      {"the page's own post", "POST", "/api/videos/restore_from_db",
       {"Host: localhost:" + p, "Origin: http://localhost:" + p, "Sec-Fetch-Site: same-origin", json},
       R"({"video_ids":[]})", 200},
      {"a link to the page", "GET", "/", {host, "Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: navigate"}, "", 200},
  };
  for (const auto& c : cases) {
    const RawReply r = send(c.method, c.target, c.headers, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    bool framing = false;
    for (const auto& [name, value] : r.headers) {
      EXPECT_FALSE(name.starts_with("Access-Control-")) << c.name << ": " << name;
      framing |= name == "X-Frame-Options" && value == "DENY";
    }
    EXPECT_TRUE(framing) << c.name;
    EXPECT_EQ(observe(), before) << c.name << " changed something";
  }
  // A task launched by any of them would have logged before a scan of our own, launched
  // after them all, has ended: the log holds that scan's lines and nothing else.
  EXPECT_EQ(body_of("/api/logs"), R"({"logs":[]})");
  ASSERT_EQ(s.get("/api/start-scan")->status, 200);
  std::vector<std::string> logs;
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    logs = nlohmann::json::parse(body_of("/api/logs"))["logs"].get<std::vector<std::string>>();
    if (!logs.empty() && logs.back().find("■ スキャン終了！") != std::string::npos) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(logs.size(), 3u) << ::testing::PrintToString(logs);
  EXPECT_NE(logs[0].find("▶ スキャンを開始します..."), std::string::npos) << logs[0];
  EXPECT_NE(logs[1].find("📁 検索中: "), std::string::npos) << logs[1];
  EXPECT_NE(logs[2].find("■ スキャン終了！ 新規追加: "), std::string::npos) << logs[2];
  EXPECT_EQ(s.xdg_open_calls(), before.xdg_open);  // the browser's, at start
  EXPECT_TRUE(s.zenity_calls().empty());
  EXPECT_TRUE(s.running());
}

// The counterpart of the refusals: a filter that turned everything away would pass the other test
// but fail here. Effects are checked in the database and on disk, not only by status.
TEST_F(GuardApi, ThePagesOwnRequestsReachTheirHandlers) {
  const std::string p = std::to_string(s.port());
  const std::vector<std::string> page = {"Host: 127.0.0.1:" + p, "Origin: http://127.0.0.1:" + p,
                                         "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: cors",
                                         "Content-Type: application/json"};
  EXPECT_EQ(send("POST", "/api/videos/2/stars", page, R"({"star_count":4})").status, 200);
  EXPECT_EQ(sql_text("SELECT star_count FROM videos WHERE id = 2", s.file("app.db")), "4");
  EXPECT_EQ(send("POST", "/api/videos/delete", page, R"({"video_ids":[3]})").status, 200);
  // Only id 3 was named, so its file goes while the first one must still be there.
  EXPECT_FALSE(fs::exists(videos[2]));
  EXPECT_TRUE(fs::exists(videos[0]));
}

}  // namespace
}  // namespace kestrava::testing
