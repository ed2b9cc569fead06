// The router: segment-wise matching of path patterns.
#include "host/router.h"

#include <algorithm>
#include <stdexcept>

namespace kestrava {
namespace {

// "/a/b" -> {"a", "b"}; "/" -> {""}; a trailing slash gives a last empty segment.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> segments;
  // Both callers have checked for the leading '/', so the scan starts after it; on an empty string
  // substr(1) would throw std::out_of_range.
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return segments;
    start = slash + 1;
  }
}

// "{}" has no name inside and is compared as literal text.
bool is_parameter(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// Captures are written as the segments are walked, so a mismatch further on would leave earlier
// ones in `params`. That is why match() tests with nullptr first and passes a map only for the
// entry it has chosen.
bool segments_match(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
                    std::map<std::string, std::string>* params) {
  if (pattern.size() != path.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (is_parameter(pattern[i])) {
      if (path[i].empty()) return false;
      if (params) (*params)[pattern[i].substr(1, pattern[i].size() - 2)] = path[i];
    } else if (pattern[i] != path[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Router::add(RouteRow row) {
  if (row.pattern.empty() || row.pattern.front() != '/')
    throw std::invalid_argument("route pattern must start with '/': " + row.pattern);
  entries_.push_back({std::move(row.method), split_path(row.pattern), std::move(row.handler)});
}

RouteMatch Router::match(const std::string& method, const std::string& path) const {
  RouteMatch result;
  if (path.empty() || path.front() != '/') return result;
  const std::vector<std::string> segments = split_path(path);
  // Entries are tried in the order they were added and the first with both path and method wins,
  // so a literal route must be added before a {name} route that also covers its path.
  for (const Entry& entry : entries_) {
    if (!segments_match(entry.segments, segments, nullptr)) continue;
    if (entry.method == method) {
      result.outcome = RouteMatch::Outcome::found;
      // Points into entries_, so it holds only until the next add(), which may move the entries.
      result.handler = &entry.handler;
      result.allowed.clear();
      segments_match(entry.segments, segments, &result.params);
      return result;
    }
    // The search goes on, as a later entry may have the same path with the right method.
    result.outcome = RouteMatch::Outcome::wrong_method;
    if (std::find(result.allowed.begin(), result.allowed.end(), entry.method) == result.allowed.end())
      result.allowed.push_back(entry.method);
  }
  return result;
}

}  // namespace kestrava
