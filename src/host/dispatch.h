// From a request to its reply: the router, the gate, the static mounts, and the net that
// turns every failure of a handler into its reply (422 for inputs that do not fit, 500 for
// the rest, with a line on standard error).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/request.h"
#include "host/request_gate.h"
#include "host/router.h"
#include "host/static_mounts.h"
#include "host/wire_reply.h"

namespace kestrava {

// Where a request runs: a route that may block (on the worker pool, through the gate), or
// at once on the connection's thread: an ungated route, which never blocks, and what the
// host answers itself (404, 405, static files).
enum class Lane { worker, here };

class Dispatcher {
 public:
  Router& router() { return router_; }
  StaticMounts& mounts() { return mounts_; }

  Lane lane(const std::string& method, const std::string& path) const;
  // The cap on the body of a request to this method and path: the route's own (route.h),
  // else the upload route's or the one for everything else.
  std::size_t body_cap(const std::string& method, const std::string& path) const;
  bool takes_upload(const std::string& method, const std::string& path) const;

  // Never throws. `range` is the Range header when sent.
  WireReply dispatch(Request request, const std::optional<std::string>& range);

 private:
  WireReply answer(Request request, const std::optional<std::string>& range);
  WireReply call_route(const RouteHandler& handler, Request& request, const std::optional<std::string>& range);
  Router router_;
  StaticMounts mounts_;
  RequestGate gate_;
};

// Body caps: JSON bodies (a selection of 100,000 ids takes under 1 MiB) and the CSV upload.
constexpr std::size_t kJsonBodyCap = std::size_t{8} << 20;
constexpr std::size_t kUploadBodyCap = std::size_t{256} << 20;

}  // namespace kestrava
