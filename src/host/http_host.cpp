// The HTTP host over the HTTP library: a screen that runs on the headers alone (the request
// guard, the body caps), catch-all handlers that read a body within its cap and pass the
// request through the gate to our router or a static mount, and the server settings.
#include "host/http_host.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include <httplib.h>

#include "host/replies.h"
#include "host/request_gate.h"
#include "host/request_guard.h"
#include "host/router.h"
#include "host/static_files.h"
#include "host/store_fault_reply.h"
#include "platform/path_text.h"

namespace kestrava {
namespace {

// Each keep-alive connection holds a worker for as long as it stays open; the pool must
// outnumber what a page keeps open so that a heartbeat never waits.
constexpr std::size_t kWorkerCount = 48;
constexpr time_t kKeepAliveSeconds = 2;
// Body caps: JSON bodies (a selection of 100,000 ids takes under 1 MiB) and the CSV upload.
// A body over its cap is answered 413 without the rest being read.
constexpr std::size_t kJsonBodyCap = std::size_t{8} << 20;
constexpr std::size_t kUploadBodyCap = std::size_t{256} << 20;

struct Mount {
  std::string prefix;
  std::string dir;
};

// Everything but the body, which the handlers read themselves.
Request to_request(const httplib::Request& raw) {
  Request request;
  request.method = raw.method;
  request.path = raw.path;
  for (const auto& [name, value] : raw.params) request.query.emplace_back(name, value);
  request.content_type = raw.get_header_value("Content-Type");
  return request;
}

// A request without either header has no body (the library would wait for the connection
// to end instead).
bool announces_body(const httplib::Request& raw) {
  return raw.has_header("Transfer-Encoding") || raw.get_header_value_count("Content-Length") > 0;
}

// The Content-Length header's value (saturating); nullopt when absent or not a decimal
// number, which leaves the cap to the reading.
std::optional<std::uint64_t> content_length(const httplib::Request& raw) {
  if (!raw.has_header("Content-Length")) return std::nullopt;
  const std::string text = raw.get_header_value("Content-Length");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (text.size() > 19) return UINT64_MAX;
  return std::stoull(text);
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
  Launcher launcher;
  int port = 0;

  httplib::Server::HandlerResponse screen(const httplib::Request& raw, httplib::Response& res);
  bool takes_upload(const httplib::Request& raw) const;
  std::size_t body_cap(const httplib::Request& raw) const;
  void dispatch_with_body(const httplib::Request& raw, httplib::Response& res, const httplib::ContentReader& reader);
  void dispatch(const httplib::Request& raw, Request request, httplib::Response& res);
  bool serve_mount(const Request& request, httplib::Response& res);
  void fail(const httplib::Request& raw, httplib::Response& res, const char* what);
};

// Runs once the headers are read and before any body is: the guard, then the body cap as
// far as Content-Length tells it. A refusal here leaves the body unread, so the connection
// ends with the reply.
httplib::Server::HandlerResponse HttpHostImpl::screen(const httplib::Request& raw, httplib::Response& res) {
  // The library compresses text and JSON replies whenever the client accepts it, brotli at
  // its slowest setting: seconds for a large listing on a loopback link that gains nothing.
  // The request object is the library's own non-const one, handed to us as const.
  const_cast<httplib::Request&>(raw).headers.erase("Accept-Encoding");

  const GuardVerdict verdict = check_request(guard_input(raw, port));
  int refusal = verdict.status;
  std::string reason = verdict.reason;
  if (refusal == 0) {
    const auto length = content_length(raw);
    if (length && *length > body_cap(raw)) {
      refusal = 413;
      reason = reason_phrase(413);
    }
  }
  if (refusal == 0) return httplib::Server::HandlerResponse::Unhandled;
  write_detail(refusal, reason, res);
  if (announces_body(raw)) close_after_reply(res);
  return httplib::Server::HandlerResponse::Handled;
}

bool HttpHostImpl::takes_upload(const httplib::Request& raw) const {
  const RouteMatch match = router.match(raw.method, raw.path);
  return match.outcome == RouteMatch::Outcome::found && match.handler->body == BodyKind::multipart;
}

std::size_t HttpHostImpl::body_cap(const httplib::Request& raw) const {
  return takes_upload(raw) ? kUploadBodyCap : kJsonBodyCap;
}

// Reads the body (the parts of a multipart form) up to the route's cap, counting the bytes
// as they come out of any content coding, then dispatches.
void HttpHostImpl::dispatch_with_body(const httplib::Request& raw, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
  Request request = to_request(raw);
  if (announces_body(raw) && raw.is_multipart_form_data() && !takes_upload(raw)) {
    // A form where none is taken: no body fits, so none is read (the library would parse
    // every part of it).
    dispatch(raw, std::move(request), res);
    close_after_reply(res);
    return;
  }
  if (announces_body(raw)) {
    const std::size_t cap = body_cap(raw);
    std::size_t taken = 0;
    bool over_cap = false;
    auto within_cap = [&](std::size_t n) {
      taken += n;
      over_cap = taken > cap;
      return !over_cap;
    };
    bool read = false;
    if (raw.is_multipart_form_data()) {
      // The library parses a multipart body itself; only the parts come out.
      read = reader(
          [&](const httplib::MultipartFormData& part) {
            request.uploads.push_back({part.name, part.filename, part.content_type, {}});
            return true;
          },
          [&](const char* data, std::size_t n) {
            if (!within_cap(n)) return false;
            request.uploads.back().content.append(data, n);
            return true;
          });
    } else {
      read = reader([&](const char* data, std::size_t n) {
        if (!within_cap(n)) return false;
        request.body.append(data, n);
        return true;
      });
    }
    if (!read) {
      // Over the cap, or a body that broke off or does not parse: what is left of it stays
      // unread.
      const int status = over_cap ? 413 : 400;
      write_detail(status, reason_phrase(status), res);
      close_after_reply(res);
      return;
    }
  }
  dispatch(raw, std::move(request), res);
}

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
    if (!file || !read_whole_file(utf8_from_path(*file), data)) {
      write_detail(404, reason_phrase(404), res);
      return true;
    }
    res.status = 200;
    res.body = std::move(data);
    res.set_header("Content-Type", content_type_for(utf8_from_path(file->filename())));
    return true;
  }
  return false;
}

void HttpHostImpl::dispatch(const httplib::Request& raw, Request request, httplib::Response& res) {
  try {
    RouteMatch match = router.match(request.method, request.path);
    const bool exclusive = match.outcome == RouteMatch::Outcome::found && match.handler->exclusive;
    RequestGate::Pass pass = gate.enter(exclusive);
    switch (match.outcome) {
      case RouteMatch::Outcome::found:
        request.path_params = std::move(match.params);
        // A job that the handler returns starts once its reply has been written, so that
        // nothing of it is seen before the reply; a handler that throws returns none.
        write_reply(match.handler->call(request), res, launcher);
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
  } catch (const StoreFault& fault) {
    write_reply(store_fault_reply(fault), res, launcher);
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

  HttpHostImpl* impl = impl_.get();
  server.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) { return impl->screen(req, res); });
  // A client that waits for "100 Continue" before sending its body learns of a refusal
  // instead, and sends nothing.
  server.set_expect_100_continue_handler([impl](const httplib::Request& req, httplib::Response& res) {
    return impl->screen(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
  });
  // Methods without a body; the library reads none for them.
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->dispatch(req, to_request(req), res); };
  server.Get(".*", handler);
  server.Options(".*", handler);
  // Methods that may carry one: we read it ourselves, within its cap. (The library offers
  // these requests to the handlers with a content reader first, body or not.)
  auto with_body = [impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    impl->dispatch_with_body(req, res, reader);
  };
  server.Post(".*", with_body);
  server.Put(".*", with_body);
  server.Delete(".*", with_body);
  server.Patch(".*", with_body);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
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
    // Ours carry a Content-Type (a reply that closes the connection has its body elsewhere).
    if (!res.body.empty() || res.has_header("Content-Type")) return httplib::Server::HandlerResponse::Unhandled;
    write_detail(res.status, reason_phrase(res.status), res);
    return httplib::Server::HandlerResponse::Handled;
  }));
}

HttpHost::~HttpHost() = default;

void HttpHost::set_startup_hook(std::function<void()> hook) { impl_->startup_hook = std::move(hook); }

void HttpHost::set_launcher(std::function<void(std::function<void()>)> launcher) { impl_->launcher = std::move(launcher); }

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
