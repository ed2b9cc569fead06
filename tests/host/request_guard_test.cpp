// The request guard's decisions, as a table of forged and honest requests.
#include <gtest/gtest.h>

#include "host/request_guard.h"

namespace kestrava {
namespace {

// Calls check_request directly, without a socket, and compares the status it decides on: 0 lets a
// request through, while 400, 403 and 405 refuse it. Each row of the table becomes a GuardInput
// made of method, path, headers and this port, which the Host, Origin and Referer values have to
// match. A second test looks through security_headers() for what must be there and what must not.
constexpr int kPort = 8123;

// Headers are a list of pairs rather than a map, so that a row can repeat a name, as "two hosts"
// does. The name is printed when a row fails.
struct GuardCase {
  const char* name;
  const char* method;
  const char* path;
  std::vector<std::pair<std::string, std::string>> headers;
  int status;
};

TEST(RequestGuard, Table) {
  // A valid Host, used in the rows about other headers so that Host can't be the reason for their
  // refusal.
  const std::string ours = "127.0.0.1:8123";
  const std::vector<GuardCase> cases = {
      // Controls that must pass.
      {"bare client", "GET", "/api/videos", {{"Host", ours}}, 0},
      {"localhost in any case", "GET", "/api/videos", {{"host", "LocalHost:8123"}}, 0},
      {"same-origin page", "POST", "/api/videos/delete",
       {{"Host", ours}, {"Origin", "http://127.0.0.1:8123"}, {"Sec-Fetch-Site", "same-origin"}}, 0},
      {"typed address", "GET", "/", {{"Host", ours}, {"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "navigate"}}, 0},
      {"link to the page", "GET", "/", {{"Host", ours}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}}, 0},
      {"link to a static file", "GET", "/static/app.js",
       {{"Host", ours}, {"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"}}, 0},
      {"own referer", "GET", "/api/status", {{"Host", ours}, {"Referer", "http://localhost:8123/static/x"}}, 0},
      // Forged hosts.
      {"rebinding host", "GET", "/api/videos", {{"Host", "rebind.example:8123"}}, 403},
      {"any address", "GET", "/api/videos", {{"Host", "0.0.0.0:8123"}}, 403},
      {"trailing dot", "GET", "/api/videos", {{"Host", "localhost.:8123"}}, 403},
      {"ipv6 loopback", "GET", "/api/videos", {{"Host", "[::1]:8123"}}, 403},
      {"other port", "GET", "/api/videos", {{"Host", "127.0.0.1:8124"}}, 403},
      {"no port", "GET", "/api/videos", {{"Host", "127.0.0.1"}}, 403},
      {"empty host", "GET", "/api/videos", {{"Host", ""}}, 403},
      {"missing host", "GET", "/api/videos", {}, 400},
      {"two hosts", "GET", "/api/videos", {{"Host", ours}, {"Host", ours}}, 400},
      // Cross-site and same-site requests that change things.
      {"cross-site shutdown", "GET", "/api/shutdown", {{"Host", ours}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}}, 403},
      {"same-site scan", "GET", "/api/start-scan", {{"Host", ours}, {"Sec-Fetch-Site", "same-site"}}, 403},
      {"navigation to an api route", "GET", "/api/play/1",
       {{"Host", ours}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}}, 403},
      {"navigating post", "POST", "/", {{"Host", ours}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}}, 403},
      {"cross-site form post", "POST", "/api/videos/delete",
       {{"Host", ours}, {"Origin", "http://evil.example"}, {"Content-Type", "text/plain"}}, 403},
      {"null origin", "POST", "/api/videos/delete", {{"Host", ours}, {"Origin", "null"}}, 403},
      {"look-alike origin", "GET", "/api/select-folder", {{"Host", ours}, {"Origin", "http://127.0.0.1:8123.evil.example"}}, 403},
      {"https origin", "GET", "/api/status", {{"Host", ours}, {"Origin", "https://127.0.0.1:8123"}}, 403},
      {"referer only attack", "GET", "/api/shutdown", {{"Host", ours}, {"Referer", "http://evil.example/page"}}, 403},
      {"look-alike referer", "GET", "/api/shutdown", {{"Host", ours}, {"Referer", "http://127.0.0.1:8123.evil.example/"}}, 403},
      {"options", "OPTIONS", "/api/videos", {{"Host", ours}}, 405},
  };
  for (const auto& c : cases) {
    GuardInput in{c.method, c.path, c.headers, kPort};
    // Only the status is compared, and EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(check_request(in).status, c.status) << c.name;
  }
}

TEST(RequestGuard, SecurityHeadersForbidFraming) {
  bool frame = false, csp = false, nosniff = false;
  // Each flag is collected with |=, so the order of the headers doesn't matter and a later header
  // can't undo a match.
  for (const auto& [k, v] : security_headers()) {
    frame |= k == "X-Frame-Options" && v == "DENY";
    // The directive is searched for within the value, since a policy may hold others beside it.
    csp |= k == "Content-Security-Policy" && v.find("frame-ancestors 'none'") != std::string::npos;
    nosniff |= k == "X-Content-Type-Options" && v == "nosniff";
    // rfind with position 0 can match only at the start, so this refuses every header name
    // beginning with "Access-Control-". Such headers could permit pages of other origins to read
    // replies.
    EXPECT_EQ(k.rfind("Access-Control-", 0), std::string::npos);
  }
  EXPECT_TRUE(frame && csp && nosniff);
}

}  // namespace
}  // namespace kestrava
