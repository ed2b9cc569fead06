// The HTTP host over the HTTP library: catch-all handlers that pass every request through
// the request guard and the gate to our router or a static mount, and the server settings.
#include "host/http_host.h"

#include <cstdio>
#include <exception>
#include <utility>

#include <httplib.h>

#include "host/replies.h"
#include "host/request_gate.h"
#include "host/request_guard.h"
#include "host/router.h"
#include "host/static_files.h"

namespace kestrava {
namespace {

// Each keep-alive connection holds a worker for as long as it stays open; the pool must
// outnumber what a page keeps open so that a heartbeat never waits.
constexpr std::size_t kWorkerCount = 48;
constexpr time_t kKeepAliveSeconds = 2;

struct Mount {
  std::string prefix;
  std::string dir;
};

Request to_request(const httplib::Request& raw) {
  Request request;
  request.method = raw.method;
  request.path = raw.path;
  for (const auto& [name, value] : raw.params) request.query.emplace_back(name, value);
  request.content_type = raw.get_header_value("Content-Type");
  request.body = raw.body;
  for (const auto& [name, part] : raw.files)
    request.uploads.push_back({part.name, part.filename, part.content_type, part.content});
  return request;
}

GuardInput guard_input(const httplib::Request& raw, int port) {
  GuardInput in;
  in.method = raw.method;
  in.path = raw.path;
  for (const auto& [name, value] : raw.headers) in.headers.emplace_back(name, value);
  in.port = port;
  return in;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    default: return "Error";
  }
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

struct HttpHostImpl {
  httplib::Server server;
  Router router;
  std::vector<Mount> mounts;
  RequestGate gate;
  std::function<void()> startup_hook;
  int port = 0;

  void dispatch(const httplib::Request& raw, httplib::Response& res);
  bool serve_mount(const Request& request, httplib::Response& res);
  void fail(const httplib::Request& raw, httplib::Response& res, const char* what);
};

void HttpHostImpl::fail(const httplib::Request& raw, httplib::Response& res, const char* what) {
  std::fprintf(stderr, "Kestrava: %s %s failed: %s\n", raw.method.c_str(), raw.path.c_str(), what);
  write_detail(500, reason_phrase(500), res);
}

// True when the path lies in a mount (then the reply is written).
bool HttpHostImpl::serve_mount(const Request& request, httplib::Response& res) {
  for (const Mount& mount : mounts) {
    const std::string& p = request.path;
    if (p.compare(0, mount.prefix.size(), mount.prefix) != 0) continue;
    if (p.size() != mount.prefix.size() && p[mount.prefix.size()] != '/') continue;  // "/staticindex.html"
    if (request.method != "GET" && request.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      write_detail(405, reason_phrase(405), res);
      return true;
    }
    const std::string relative = p.size() > mount.prefix.size() ? p.substr(mount.prefix.size() + 1) : "";
    std::string data;
    auto file = resolve_static_file(mount.dir, relative);
    if (!file || !read_whole_file(file->string(), data)) {
      write_detail(404, reason_phrase(404), res);
      return true;
    }
    res.status = 200;
    res.body = std::move(data);
    res.set_header("Content-Type", content_type_for(file->filename().string()));
    return true;
  }
  return false;
}

void HttpHostImpl::dispatch(const httplib::Request& raw, httplib::Response& res) {
  // The library compresses text and JSON replies whenever the client accepts it, brotli at
  // its slowest setting: seconds for a large listing on a loopback link that gains nothing.
  // The request object is the library's own non-const one, handed to us as const.
  const_cast<httplib::Request&>(raw).headers.erase("Accept-Encoding");

  const GuardVerdict verdict = check_request(guard_input(raw, port));
  if (verdict.status != 0) {
    write_detail(verdict.status, verdict.reason, res);
    return;
  }
  try {
    Request request = to_request(raw);
    RouteMatch match = router.match(request.method, request.path);
    const bool exclusive = match.outcome == RouteMatch::Outcome::found && match.handler->exclusive;
    RequestGate::Pass pass = gate.enter(exclusive);
    switch (match.outcome) {
      case RouteMatch::Outcome::found:
        request.path_params = std::move(match.params);
        write_reply(match.handler->call(request), res);
        return;
      case RouteMatch::Outcome::wrong_method:
        res.set_header("Allow", join(match.allowed));
        write_detail(405, reason_phrase(405), res);
        return;
      case RouteMatch::Outcome::not_found:
        if (!serve_mount(request, res)) write_detail(404, reason_phrase(404), res);
        return;
    }
  } catch (const InputRejected& rejected) {
    write_json(422, Json::object({{"detail", Json::array(rejected.faults)}}), res);
  } catch (const std::exception& e) {
    fail(raw, res, e.what());
  } catch (...) {
    fail(raw, res, "unknown failure");
  }
}

HttpHost::HttpHost() : impl_(std::make_unique<HttpHostImpl>()) {
  httplib::Server& server = impl_->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerCount); };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  httplib::Headers defaults;
  for (const auto& [name, value] : security_headers()) defaults.emplace(name, value);
  server.set_default_headers(std::move(defaults));

  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->dispatch(req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
  server.Options(".*", handler);

  // dispatch() catches everything; this is the net for what escapes the library's own code.
  server.set_exception_handler([impl = impl_.get()](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
      impl->fail(req, res, "unknown failure");
    } catch (const std::exception& e) {
      impl->fail(req, res, e.what());
    } catch (...) {
      impl->fail(req, res, "unknown failure");
    }
  });
  // Replies the library makes by itself (a malformed request, say) get a JSON body too.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    write_detail(res.status, reason_phrase(res.status), res);
    return httplib::Server::HandlerResponse::Handled;
  }));
}

HttpHost::~HttpHost() = default;

void HttpHost::set_startup_hook(std::function<void()> hook) { impl_->startup_hook = std::move(hook); }

void HttpHost::mount(const std::string& prefix, const std::string& dir) { impl_->mounts.push_back({prefix, dir}); }

void HttpHost::set_routes(std::vector<RouteRow> routes) {
  for (RouteRow& row : routes) impl_->router.add(std::move(row));
}

bool HttpHost::run(const std::string& host, int port) {
  impl_->port = port;
  if (!impl_->server.bind_to_port(host, port)) {
    std::fprintf(stderr, "Kestrava: cannot listen on %s:%d\n", host.c_str(), port);
    return false;
  }
  // Connections are queued from here on, so the hook runs with the server already reachable.
  if (impl_->startup_hook) impl_->startup_hook();
  return impl_->server.listen_after_bind();
}

void HttpHost::stop() { impl_->server.stop(); }

int get_free_port() {
  const socket_t sock = ::socket(AF_INET, SOCK_STREAM, 0);
  if (sock == INVALID_SOCKET) throw std::runtime_error("cannot open a socket to find a free port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  const bool ok = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
                  ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  httplib::detail::close_socket(sock);
  if (!ok) throw std::runtime_error("cannot find a free port");
  return ntohs(addr.sin_port);
}

}  // namespace kestrava
