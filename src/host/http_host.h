// The HTTP host: our router over the HTTP library, the static mounts, and serving.
//
// Every request meets the request guard (request_guard.h) before anything else. A body is
// read only up to its cap, 256 MiB for the route that takes an upload and 8 MiB for all
// others: over it the reply is 413 and the connection ends without the rest being read
// (Content-Length is judged before reading, a chunked body as it comes). A request without
// Content-Length or Transfer-Encoding has no body. The job of a LaunchReply is handed to the
// launcher once its reply has been written, or its writing has failed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/route.h"

namespace kestrava {

class Desktop;
struct HttpHostImpl;

class HttpHost {
 public:
  HttpHost();
  ~HttpHost();
  // Runs once the server listens (the start-up hook).
  void set_startup_hook(std::function<void()> hook);
  // Takes the job of every LaunchReply, after its reply (set once, before run()). Without a
  // launcher a job is dropped.
  void set_launcher(std::function<void(std::function<void()>)> launcher);
  // Serves the files below `dir` at "{prefix}/..." for GET and HEAD; 404 for no file;
  // nothing outside `dir` is ever served.
  void mount(const std::string& prefix, const std::string& dir);
  void set_routes(std::vector<RouteRow> routes);
  // Serves until the process ends; false when the port could not be bound.
  bool run(const std::string& host, int port);
  void stop();

 private:
  std::unique_ptr<HttpHostImpl> impl_;
};

// Binds an IPv4 TCP socket to port 0 on all interfaces, reads back the port, closes it.
int get_free_port();
// The resource directory joined with `relative_path`: the packaged form's share/kestrava
// beside the executable's bin/, otherwise the working directory made absolute.
std::string get_resource_path(const std::string& relative_path);
// Creates `dir` with any missing parents when it does not exist; throws on failure.
void ensure_directory(const std::string& dir);
// Opens `url` in `desktop`'s default browser on a one-shot timer thread after `delay_ms`. The thread
// is returned so that a program whose server could not start still opens the page before
// it ends.
std::thread open_browser_later(Desktop& desktop, std::string url, int delay_ms);

}  // namespace kestrava
