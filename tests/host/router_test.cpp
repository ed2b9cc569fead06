// The router: exact segments, {video_id} segments, one method per route, 405 against 404.
#include "host/router.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

// Registers routes whose handlers answer with their own tag, "METHOD pattern", and looks up a
// table of requests against them. Calling the handler that match returns thus reveals which route
// was chosen. Depending on the outcome, a row is checked against the tag and path parameters or
// against the list of allowed methods. A last test covers a pattern refused when it is added.
RouteHandler tagged(std::string tag) {
  return {[tag](const Request&) -> Reply { return Json(tag); }, false, BodyKind::none};
}

// The path decides first and the method second. GET /api/videos/delete fits the path of a POST
// route, so it is wrong_method with POST allowed; a path that fits no route is not_found whatever
// the method.
TEST(Router, MatchesByPathThenMethod) {
  Router router;
  for (auto [method, pattern] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/"},
           {"GET", "/api/shutdown"},
           {"GET", "/api/videos"},
           {"GET", "/api/videos/incomplete_thumbs"},
           {"POST", "/api/videos/delete"},
           {"GET", "/api/play/{video_id}"},
           {"POST", "/api/videos/{video_id}/stars"},
           {"POST", "/api/videos/{video_id}/tags"},
           {"GET", "/api/settings"},
           {"POST", "/api/settings"},
       })
    router.add({method, pattern, tagged(method + " " + pattern)});

  using O = RouteMatch::Outcome;
  // In a found row, a null video_id means that the route must bind no parameters at all.
  struct Case {
    const char* method;
    const char* path;
    O outcome;
    const char* route_or_allowed;  // the route's tag when found, the Allow list when 405
    const char* video_id;
  } cases[] = {
      {"GET", "/", O::found, "GET /", nullptr},
      // A route answers its own method only: HEAD on a GET route would run it (and HEAD
      // /api/shutdown would end the process), so it is a 405 like any other method.
      {"HEAD", "/", O::wrong_method, "GET", nullptr},
      {"HEAD", "/api/shutdown", O::wrong_method, "GET", nullptr},
      {"GET", "/api/videos", O::found, "GET /api/videos", nullptr},
      {"GET", "/api/videos/incomplete_thumbs", O::found, "GET /api/videos/incomplete_thumbs", nullptr},
      {"GET", "/api/play/12", O::found, "GET /api/play/{video_id}", "12"},
      {"GET", "/api/play/abc", O::found, "GET /api/play/{video_id}", "abc"},  // the adapter answers 422
      {"POST", "/api/videos/7/stars", O::found, "POST /api/videos/{video_id}/stars", "7"},
      {"POST", "/api/settings", O::found, "POST /api/settings", nullptr},
      {"GET", "/api/videos/delete", O::wrong_method, "POST", nullptr},
      {"POST", "/api/videos", O::wrong_method, "GET", nullptr},
      {"DELETE", "/api/settings", O::wrong_method, "GET,POST", nullptr},
      {"GET", "/api/videos/7/stars", O::wrong_method, "POST", nullptr},
      {"GET", "/api/play", O::not_found, "", nullptr},
      {"GET", "/api/play/", O::not_found, "", nullptr},
      {"GET", "/api/play/1/2", O::not_found, "", nullptr},
      {"GET", "/api/videos/", O::not_found, "", nullptr},
      {"GET", "/api//videos", O::not_found, "", nullptr},
      {"GET", "/API/videos", O::not_found, "", nullptr},
      {"GET", "/static/app.js", O::not_found, "", nullptr},
      {"GET", "", O::not_found, "", nullptr},
  };
  // The not_found rows show that paths aren't tidied before matching: a trailing or doubled slash
  // counts, upper case differs from lower, and {video_id} takes exactly one segment that isn't
  // empty, so neither /api/play/ nor /api/play/1/2 fits.
  for (const auto& c : cases) {
    RouteMatch m = router.match(c.method, c.path);
    EXPECT_EQ(m.outcome, c.outcome) << c.method << " " << c.path;
    // The outcome was already compared above; testing the handler as well keeps a wrong result
    // from calling a null one.
    if (c.outcome == O::found && m.handler) {
      // An empty Request is enough, since the tagged handlers don't look at it.
      EXPECT_EQ(std::get<Json>(m.handler->call(Request{})).as_string(), c.route_or_allowed) << c.path;
      // The segment is kept as text, so "abc" is found just like "12"; turning it into a number
      // isn't the router's part.
      if (c.video_id)
        EXPECT_EQ(m.params["video_id"], c.video_id) << c.path;
      else
        EXPECT_TRUE(m.params.empty()) << c.path;
    }
    if (c.outcome == O::wrong_method) {
      std::string allowed;
      // The order counts: DELETE on /api/settings, which has two routes, must give "GET,POST".
      for (const auto& a : m.allowed) allowed += (allowed.empty() ? "" : ",") + a;
      EXPECT_EQ(allowed, c.route_or_allowed) << c.method << " " << c.path;
    }
  }
}

TEST(Router, RefusesAPatternWithoutLeadingSlash) {
  Router router;
  // The pattern is refused on being added, so a mistyped route shows at setup and not as a 404
  // later.
  EXPECT_THROW(router.add({"GET", "api/x", tagged("x")}), std::invalid_argument);
}

}  // namespace
}  // namespace kestrava
