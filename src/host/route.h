// One row per route: the method, the path pattern, and the handler adapted from a plain
// domain function. The adapters bind the inputs before the handler runs (422 when they don't
// fit) and turn its result into the reply:
//   route(f)   f() | f(std::int64_t video_id) | f(const Body&) | f(std::int64_t, const Body&)
//              returning Json or Reply (common/reply.h); Body declares body_shape().
//   route(ctx, f)   the same four forms with `const Context&` first (tasks/context.h). A
//                   LaunchReply's job goes to ctx.tasks once the reply has been written; only
//                   a route bound to a context may return one (it does not compile otherwise).
//   query_flag_route([ctx,] name, default, f)   f([ctx,] bool) from a boolean query parameter.
//   query_int_route([ctx,] name, default, lo, hi, f)   f([ctx,] std::int64_t) within lo..hi.
//   query_cursor_route([ctx,] name, f)          f([ctx,] std::optional<std::int64_t>) from a cursor:
//                                               an integer from 0, or "latest" (nullopt).
//   upload_route([ctx,] field, f)               f([ctx,] const Upload&) from a multipart upload.
//   exclusive(h)    no other request starts while h runs (those already running go on).
//   ungated(h)      h never waits behind an exclusive route, nor behind a busy worker pool:
//                   it runs on the connection's own thread, so it must never block (routes
//                   that answer from the program's own state, never the catalogue).
//   batch_body(h)   h takes a JSON body up to kBatchBodyCap (64 MiB) instead of kJsonBodyCap
//                   (8 MiB, dispatch.h): a body that carries a text for each of many videos.
// Path patterns name their parameter as {video_id}; it must be an integer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/reply.h"
#include "host/body_binder.h"
#include "host/request.h"

namespace kestrava {

struct RouteHandler {
  std::function<Reply(const Request&)> call;
  bool exclusive = false;
  BodyKind body = BodyKind::none;
  // False: the route never waits behind an exclusive one (it touches no catalogue data).
  bool gated = true;
  // The cap on its body; 0: the cap of its kind of body.
  std::size_t body_cap = 0;
};

struct RouteRow {
  std::string method;
  std::string pattern;
  RouteHandler handler;
};

}  // namespace kestrava

#include "host/route_adapters.h"
