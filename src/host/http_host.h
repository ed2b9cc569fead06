// The HTTP host: our router and static mounts served over an event-driven server.
//
// One thread accepts, reads and writes for every connection, so that an idle or slow
// connection costs no worker: a request head must arrive within 10 s and stay within
// 64 KiB and 100 header fields (431; 414 for a request line or target over its cap), a body
// within its deadline and cap (256 MiB for the route that takes an upload, 64 MiB for a
// route marked batch_body, 8 MiB for all others: over it the reply is 413 and the
// connection ends without the rest being read; Content-Length is judged before reading, a
// chunked body as it comes), a kept-alive connection waits 2 s for its next request, and
// the open connections have a cap (the longest idle closed first). Pipelined requests are
// answered in order. Handlers run on a worker pool; routes marked ungated are answered at
// once on the connection's thread, so that neither a blocking handler nor an exclusive route
// delays them. Every request meets the request guard (request_guard.h) before anything else. A request without Content-Length or
// Transfer-Encoding has no body; a second Content-Length is refused (400). A LaunchReply's
// job is handed on once its reply has been written, or its writing has failed: called on the
// connection's thread, it must not do the work itself (route(ctx, f) makes it a hand-off to
// the context's task runner, route.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/route.h"

namespace kestrava {

struct HttpHostImpl;

class HttpHost {
 public:
  HttpHost();
  ~HttpHost();
  // Runs once the server listens (its port is bound and port() tells it), before it serves.
  void set_startup_hook(std::function<void()> hook);
  // Serves the files below `dir` at "{prefix}/..." for GET and HEAD; 404 for no file;
  // nothing outside `dir` is ever served. A single byte range is honoured (206); several
  // get the whole file (200).
  void mount(const std::string& prefix, const std::string& dir);
  void set_routes(std::vector<RouteRow> routes);
  // Serves until stop(); false when the port could not be bound. Port 0 binds a free port.
  bool run(const std::string& host, int port);
  // The same on `preferred_port`, or on `fallback_port` when that one cannot be bound (taken
  // by another program, say).
  bool run(const std::string& host, int preferred_port, int fallback_port);
  // The port bound by run() (0 before).
  int port() const;
  void stop();

 private:
  std::unique_ptr<HttpHostImpl> impl_;
};

}  // namespace kestrava
