// From a request to its reply: the router, the gate, the static mounts, and the net that
// turns every failure of a handler into its reply (422 for inputs that do not fit, 500 for
// the rest, with a line on standard error).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/request.h"
#include "host/request_gate.h"
#include "host/router.h"
#include "host/static_mounts.h"
#include "host/wire_reply.h"

namespace kestrava {

// Where a request runs: a route that may block (on the worker pool, through the gate); a
// static file, looked up on the file readers (the disk may be slow, but no route holds
// them); or at once on the connection's thread: an ungated route, which never blocks, and
// what the host answers itself without the disk (404, 405).
enum class Lane { worker, files, here };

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
  // How many requests have run on the worker lane so far (a count that only grows): the
  // ones that do work, where the page's polls of the status, the log and the heartbeat do not count.
  std::uint64_t worked() const { return worked_.load(std::memory_order_relaxed); }

 private:
  WireReply answer(Request request, const std::optional<std::string>& range);
  WireReply call_route(const RouteHandler& handler, Request& request, const std::optional<std::string>& range);
  Router router_;
  StaticMounts mounts_;
  RequestGate gate_;
  std::atomic<std::uint64_t> worked_{0};
};

// Body caps: JSON bodies (a selection of 100,000 ids takes under 1 MiB) and the CSV upload.
constexpr std::size_t kJsonBodyCap = std::size_t{8} << 20;
constexpr std::size_t kUploadBodyCap = std::size_t{256} << 20;

}  // namespace kestrava
