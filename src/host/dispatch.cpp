// The dispatch and its exception net.
#include "host/dispatch.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "host/body_binder.h"
#include "host/byte_ranges.h"
#include "host/replies.h"
#include "host/store_fault_reply.h"
#include "platform/memory.h"
#include "platform/output.h"
#include "store/store_fault.h"

namespace kestrava {
namespace {

// A body this large leaves its memory to the system when its request has been answered.
constexpr std::size_t kLargeRequest = std::size_t{4} << 20;

// Matches a request to a route and turns what the handler returns or throws into a wire reply.
// lane, takes_upload and body_cap put the same question to the router from method and path alone,
// so they need no body. dispatch hands the request to answer, whose try block surrounds
// call_route, where the gate is passed, the handler run and the range applied last.
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

WireReply failed(const Request& request, const char* what) {
  write_stderr_line("Kestrava: " + request.method + " " + request.path + " failed: " + what);
  return status_reply(500);
}

}  // namespace

Lane Dispatcher::lane(const std::string& method, const std::string& path) const {
  const RouteMatch match = router_.match(method, path);
  if (match.outcome == RouteMatch::Outcome::not_found && mounts_.covers(path)) return Lane::files;
  if (match.outcome != RouteMatch::Outcome::found) return Lane::here;
  return match.handler->gated ? Lane::worker : Lane::here;
}

bool Dispatcher::takes_upload(const std::string& method, const std::string& path) const {
  const RouteMatch match = router_.match(method, path);
  return match.outcome == RouteMatch::Outcome::found && match.handler->body == BodyKind::multipart;
}

std::size_t Dispatcher::body_cap(const std::string& method, const std::string& path) const {
  const RouteMatch match = router_.match(method, path);
  // A route's cap of 0 means it sets none: the choice then falls to 256 MiB for a multipart route
  // and 8 MiB for the rest, unknown paths included.
  if (match.outcome == RouteMatch::Outcome::found && match.handler->body_cap != 0) return match.handler->body_cap;
  return takes_upload(method, path) ? kUploadBodyCap : kJsonBodyCap;
}

WireReply Dispatcher::call_route(const RouteHandler& handler, Request& request, const std::optional<std::string>& range) {
  std::optional<RequestGate::Pass> pass;
  if (handler.gated) pass.emplace(gate_.enter(handler.exclusive));
  std::function<void()> job;
  WireReply reply = wire_reply(handler.call(request), job);
  if (reply.produce && handler.gated) {
    // A body produced after the handler has returned reads the catalogue too: it passes the
    // gate again, so that an exclusive route never runs beside it.
    reply.produce = [this, produce = std::move(reply.produce)](const std::function<void(std::string_view)>& write) {
      RequestGate::Pass again = gate_.enter(false);
      produce(write);
    };
  }
  if (handler.gated) worked_.fetch_add(1, std::memory_order_relaxed);
  // The hand-off of a launch (route.h): called once the reply has been written.
  if (job) reply.after_write = std::move(job);
  apply_range(reply, range);
  return reply;
}

WireReply Dispatcher::dispatch(Request request, const std::optional<std::string>& range) {
  // The request is gone once it is answered; what a large one took (its body, the texts read
  // from it, the catalogue's work on them) would otherwise stay with the process.
  const bool large = request.body.size() >= kLargeRequest;
  WireReply reply = answer(std::move(request), range);
  if (large) release_free_memory();
  return reply;
}

WireReply Dispatcher::answer(Request request, const std::optional<std::string>& range) {
  try {
    RouteMatch match = router_.match(request.method, request.path);
    switch (match.outcome) {
      case RouteMatch::Outcome::found:
        request.path_params = std::move(match.params);
        return call_route(*match.handler, request, range);
      case RouteMatch::Outcome::wrong_method: {
        WireReply reply = status_reply(405);
        reply.set_header("Allow", join(match.allowed));
        return reply;
      }
      case RouteMatch::Outcome::not_found:
        // Mounts are asked only when no route has this path: a route wins over a file, and a wrong
        // method gets its 405 without a look at the mounts.
        if (auto reply = mounts_.serve(request, range)) return std::move(*reply);
        return status_reply(404);
    }
  } catch (const InputRejected& rejected) {
    return json_reply(422, Json::object({{"detail", Json::array(rejected.faults)}}));
  } catch (const StoreFault& fault) {
    // A database the user can act on (read-only, locked by another program): said as such.
    return json_reply(200, store_fault_reply(fault));
  } catch (const std::exception& e) {
    return failed(request, e.what());
  } catch (...) {
    return failed(request, "unknown failure");
  }
  // Reached only if outcome holds none of the three cases, each of which returns.
  return status_reply(500);
}

}  // namespace kestrava
