// The adapters of route.h: each binds a route's inputs from the Request (throwing
// InputRejected, answered 422, when they don't fit) and calls the plain domain function.
// Included from route.h; include that instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/reply.h"
#include "common/stream_request.h"
#include "host/body_binder.h"
#include "host/request.h"
#include "tasks/context.h"

namespace kestrava {

// Input readers shared by the adapters; each adds a fault to `faults` when its input does
// not fit.
// The path parameter `name` as a 64-bit integer: optional sign, ASCII digits.
std::int64_t bind_path_int(const Request& request, const std::string& name, Faults& faults);
// The forms of a boolean in a query: true/false, 1/0, yes/no, on/off, t/f, y/n, any letter
// case; nullopt for anything else (the empty text included).
std::optional<bool> parse_flag(std::string_view text);
// The query parameter `name` as a boolean, `default_value` when absent.
bool bind_query_flag(const Request& request, const std::string& name, bool default_value, Faults& faults);
// The query parameter `name` as an integer within lo..hi, `default_value` when absent.
std::int64_t bind_query_int(const Request& request, const std::string& name, std::int64_t default_value,
                            std::int64_t lo, std::int64_t hi, Faults& faults);
// The query parameter `name` as a cursor: a non-negative integer, or the word "latest"
// (nullopt: the reader starts from the newest entry); 0 when absent.
std::optional<std::int64_t> bind_query_cursor(const Request& request, const std::string& name, Faults& faults);
// The query of a stream route: `remux` absent or "mp4", `start` absent or a finite number of
// seconds from 0 (digits with an optional fraction).
StreamRequest bind_stream_request(const Request& request, Faults& faults);
// The multipart part `field` as an Upload; missing (or a body that is no multipart form)
// adds a "missing" fault.
Upload bind_upload(const Request& request, const std::string& field, Faults& faults);

namespace route_detail {

// A launch's job becomes its hand-off to the context's task runner, which is all the host
// calls once the reply is written; every other reply passes as it is.
inline Reply launched_through(const Context& ctx, Reply reply) {
  if (auto* launch = std::get_if<LaunchReply>(&reply); launch && launch->job) {
    launch->job = [&tasks = ctx.tasks, job = std::move(launch->job)] { tasks.submit(job); };
  }
  return reply;
}

// A task needs a runner to run on: a route without a context cannot launch one.
template <class R>
constexpr void refuse_launch() {
  static_assert(!std::is_same_v<std::decay_t<R>, LaunchReply>,
                "a route that launches a task is bound to a context: route(ctx, f)");
}

template <class R>
RouteHandler adapt(std::function<R()> f) {
  return {[f](const Request&) -> Reply { return f(); }, false, BodyKind::none};
}

template <class R>
RouteHandler adapt(std::function<R(std::int64_t)> f) {
  return {[f](const Request& request) -> Reply {
            Faults faults;
            const std::int64_t video_id = bind_path_int(request, "video_id", faults);
            reject_if_any(faults);
            return f(video_id);
          },
          false, BodyKind::none};
}

template <class R, class Body>
RouteHandler adapt(std::function<R(const Body&)> f) {
  return {[f](const Request& request) -> Reply {
            Faults faults;
            Body body = bind_body<Body>(request, faults);
            reject_if_any(faults);
            return f(body);
          },
          false, BodyKind::json};
}

template <class R, class Body>
RouteHandler adapt(std::function<R(std::int64_t, const Body&)> f) {
  return {[f](const Request& request) -> Reply {
            Faults faults;
            const std::int64_t video_id = bind_path_int(request, "video_id", faults);
            Body body = bind_body<Body>(request, faults);
            reject_if_any(faults);
            return f(video_id, body);
          },
          false, BodyKind::json};
}

// The form f(const Context&, inputs...) as the form f(inputs...), with `ctx` bound and a
// launch handed to ctx.tasks. The context is a set of references: what it names outlives the
// route table.
template <class R, class... Inputs>
RouteHandler adapt_with(const Context& ctx, std::function<R(const Context&, Inputs...)> f) {
  return adapt(std::function<Reply(Inputs...)>(
      [ctx, f](Inputs... inputs) -> Reply { return launched_through(ctx, f(ctx, inputs...)); }));
}

}  // namespace route_detail

// f: a function (or lambda) of one of the four forms of route.h.
template <class F>
RouteHandler route(F f) {
  auto fn = std::function(std::move(f));
  route_detail::refuse_launch<typename decltype(fn)::result_type>();
  return route_detail::adapt(std::move(fn));
}

// f: one of the four forms with a `const Context&` before the inputs; `ctx` is passed to it.
template <class F>
RouteHandler route(const Context& ctx, F f) {
  return route_detail::adapt_with(ctx, std::function(std::move(f)));
}

template <class F>
RouteHandler query_flag_route(std::string name, bool default_value, F f) {
  route_detail::refuse_launch<std::invoke_result_t<F&, bool>>();
  return {[name = std::move(name), default_value, f](const Request& request) -> Reply {
            Faults faults;
            const bool flag = bind_query_flag(request, name, default_value, faults);
            reject_if_any(faults);
            return f(flag);
          },
          false, BodyKind::none};
}

// f(std::int64_t) from an integer query parameter within lo..hi (422 outside it).
template <class F>
RouteHandler query_int_route(std::string name, std::int64_t default_value, std::int64_t lo, std::int64_t hi, F f) {
  route_detail::refuse_launch<std::invoke_result_t<F&, std::int64_t>>();
  return {[name = std::move(name), default_value, lo, hi, f](const Request& request) -> Reply {
            Faults faults;
            const std::int64_t value = bind_query_int(request, name, default_value, lo, hi, faults);
            reject_if_any(faults);
            return f(value);
          },
          false, BodyKind::none};
}

// f(std::optional<std::int64_t>) from a cursor query parameter (bind_query_cursor).
template <class F>
RouteHandler query_cursor_route(std::string name, F f) {
  route_detail::refuse_launch<std::invoke_result_t<F&, std::optional<std::int64_t>>>();
  return {[name = std::move(name), f](const Request& request) -> Reply {
            Faults faults;
            const std::optional<std::int64_t> cursor = bind_query_cursor(request, name, faults);
            reject_if_any(faults);
            return f(cursor);
          },
          false, BodyKind::none};
}

// f(const Context&, std::optional<std::string>) from a text query parameter (nullopt when
// absent), with `ctx` bound and a launch handed to ctx.tasks.
template <class F>
RouteHandler query_text_route(const Context& ctx, std::string name, F f) {
  return {[ctx, name = std::move(name), f](const Request& request) -> Reply {
            return route_detail::launched_through(ctx, f(ctx, request.query_value(name)));
          },
          false, BodyKind::none};
}

template <class F>
RouteHandler query_flag_route(const Context& ctx, std::string name, bool default_value, F f) {
  return query_flag_route(std::move(name), default_value,
                          [ctx, f](bool flag) { return route_detail::launched_through(ctx, f(ctx, flag)); });
}

template <class F>
RouteHandler query_int_route(const Context& ctx, std::string name, std::int64_t default_value, std::int64_t lo,
                             std::int64_t hi, F f) {
  return query_int_route(std::move(name), default_value, lo, hi,
                         [ctx, f](std::int64_t value) { return route_detail::launched_through(ctx, f(ctx, value)); });
}

template <class F>
RouteHandler upload_route(std::string field, F f) {
  route_detail::refuse_launch<std::invoke_result_t<F&, const Upload&>>();
  return {[field = std::move(field), f](const Request& request) -> Reply {
            Faults faults;
            Upload upload = bind_upload(request, field, faults);
            reject_if_any(faults);
            return f(upload);
          },
          false, BodyKind::multipart};
}

template <class F>
RouteHandler upload_route(const Context& ctx, std::string field, F f) {
  return upload_route(std::move(field),
                      [ctx, f](const Upload& upload) { return route_detail::launched_through(ctx, f(ctx, upload)); });
}

template <class F>
RouteHandler query_cursor_route(const Context& ctx, std::string name, F f) {
  return query_cursor_route(std::move(name), [ctx, f](std::optional<std::int64_t> cursor) {
    return route_detail::launched_through(ctx, f(ctx, cursor));
  });
}

// f(ctx, video_id, StreamRequest) from the path's video_id and the query's remux and start.
template <class F>
RouteHandler stream_route(const Context& ctx, F f) {
  return {[ctx, f](const Request& request) -> Reply {
            Faults faults;
            const std::int64_t video_id = bind_path_int(request, "video_id", faults);
            const StreamRequest form = bind_stream_request(request, faults);
            reject_if_any(faults);
            return f(ctx, video_id, form);
          },
          false, BodyKind::none};
}

// No other request starts while this one runs; requests already running go on.
inline RouteHandler exclusive(RouteHandler handler) {
  handler.exclusive = true;
  return handler;
}

// Never waits behind an exclusive route nor for a worker; must never block (route.h).
inline RouteHandler ungated(RouteHandler handler) {
  handler.gated = false;
  return handler;
}

// A JSON body of texts for each of 100,000 videos: tags of a few hundred bytes each.
constexpr std::size_t kBatchBodyCap = std::size_t{64} << 20;

inline RouteHandler batch_body(RouteHandler handler) {
  handler.body_cap = kBatchBodyCap;
  return handler;
}

}  // namespace kestrava
