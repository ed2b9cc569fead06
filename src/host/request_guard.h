// The request guard: runs before routing on every request, so that no page of another site
// (an image tag, a form, a DNS-rebinding page) can reach a handler. A command-line client,
// which sends no browser headers, passes; so does our own page, which calls same-origin.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava {

struct GuardInput {
  std::string method;
  std::string path;  // decoded path, no query
  std::vector<std::pair<std::string, std::string>> headers;  // names in any case, repeats kept
  int port = 0;      // the port we serve on
};

struct GuardVerdict {
  int status = 0;  // 0: pass; otherwise the status to answer with (400, 403 or 405)
  std::string reason;
};

// Host: exactly one header naming 127.0.0.1 or localhost (any case) with our port; missing
// or repeated gives 400, anything else 403. Sec-Fetch-Site, when present: same-origin and
// none pass, any other value 403, except a top-level navigation (Sec-Fetch-Mode: navigate)
// by GET or HEAD to "/" or "/static/...". Origin, when present: exactly
// http://127.0.0.1:{port} or http://localhost:{port}, else 403. Referer, only when neither
// is present: its origin must be one of those two. OPTIONS: 405.
GuardVerdict check_request(const GuardInput& in);

// Headers sent on every reply: no framing, no sniffing, and a policy for the page.
const std::vector<std::pair<std::string, std::string>>& security_headers();

}  // namespace kestrava
