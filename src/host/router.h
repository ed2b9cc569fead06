// Finds the route for a method and a path: path patterns are split into segments, and a
// segment written {name} matches any one non-empty segment, whose text becomes the path
// parameter `name`. A route answers its own method only (HEAD on a GET route is a 405;
// the static mounts serve HEAD themselves).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/route.h"

namespace kestrava {

struct RouteMatch {
  enum class Outcome { found, wrong_method, not_found };
  Outcome outcome = Outcome::not_found;
  const RouteHandler* handler = nullptr;       // when found
  std::map<std::string, std::string> params;   // when found
  std::vector<std::string> allowed;            // when wrong_method: the path's methods
};

class Router {
 public:
  // Throws std::invalid_argument for a pattern that does not start with "/".
  void add(RouteRow row);
  RouteMatch match(const std::string& method, const std::string& path) const;

 private:
  struct Entry {
    std::string method;
    std::vector<std::string> segments;
    RouteHandler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace kestrava
