// The request guard (see request_guard.h for the rules).
#include "host/request_guard.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/text_rules.h"

namespace kestrava {
namespace {

// Decides from the headers, method and path alone whether a request may go on to routing.
// check_request applies its rules in order and the first one that fails sets the status. Host is
// checked first, then the method, then what the browser says about where the request came from.
// Referer is a fallback for requests that carry neither of the two stronger headers.
std::vector<std::string> header_values(const GuardInput& in, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [k, v] : in.headers)
    if (ascii_lower(k) == name) values.push_back(v);
  return values;
}

std::optional<std::string> single_header(const GuardInput& in, std::string_view name) {
  auto values = header_values(in, name);
  if (values.empty()) return std::nullopt;
  return values.front();
}

bool is_our_origin(std::string_view origin, int port) {
  const std::string p = std::to_string(port);
  return origin == "http://127.0.0.1:" + p || origin == "http://localhost:" + p;
}

// "http://host:port/path?q" -> "http://host:port"; empty when it has no scheme.
std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto path_start = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, path_start));
}

// rfind from position 0 is a prefix test: "/static/app.js" passes, "/static" does not.
bool is_page_path(std::string_view path) { return path == "/" || path.rfind("/static/", 0) == 0; }

GuardVerdict refuse(int status, std::string reason) { return {status, std::move(reason)}; }

}  // namespace

GuardVerdict check_request(const GuardInput& in) {
  auto hosts = header_values(in, "host");
  if (hosts.size() != 1) return refuse(400, hosts.empty() ? "missing Host header" : "repeated Host header");
  const std::string host = ascii_lower(hosts.front());
  const std::string p = std::to_string(in.port);
  // The port is part of the comparison, so a Host without one is refused too.
  if (host != "127.0.0.1:" + p && host != "localhost:" + p) return refuse(403, "foreign Host header");

  if (in.method == "OPTIONS") return refuse(405, "OPTIONS is not served");

  auto site = single_header(in, "sec-fetch-site");
  if (site) {
    const std::string s = ascii_lower(*site);
    if (s != "same-origin" && s != "none") {
      const bool navigation = ascii_lower(single_header(in, "sec-fetch-mode").value_or("")) == "navigate";
      const bool safe_method = in.method == "GET" || in.method == "HEAD";
      // This lets a link on another site open our page, while its scripts, images and forms still
      // get 403.
      if (!(navigation && safe_method && is_page_path(in.path))) return refuse(403, "cross-site request");
    }
  }

  auto origin = single_header(in, "origin");
  if (origin && !is_our_origin(*origin, in.port)) return refuse(403, "foreign Origin");

  // A navigation let through above may carry a foreign Referer, so Referer must not be tested when
  // Sec-Fetch-Site is present.
  if (!site && !origin) {
    auto referer = single_header(in, "referer");
    if (referer && !is_our_origin(origin_of(*referer), in.port)) return refuse(403, "foreign Referer");
  }
  return {};
}

const std::vector<std::pair<std::string, std::string>>& security_headers() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference.
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"X-Frame-Options", "DENY"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
       "script-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; "
       "form-action 'self'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "same-origin"},
  };
  return headers;
}

}  // namespace kestrava
