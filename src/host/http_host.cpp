// The server's set-up: the listening socket, the accepting loop, the connection table, the
// worker pools and the thread that runs every connection.
#include "host/http_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "host/asio.h"
#include "host/connection.h"
#include "host/connection_table.h"
#include "host/dispatch.h"
#include "host/serving.h"
#include "platform/open_files.h"
#include "platform/output.h"

namespace kestrava {
namespace {

// Handlers that may block (the database, a dialog, a child program): enough that a page's
// requests never queue behind each other.
constexpr std::size_t kWorkerCount = 16;
// Descriptors kept free of connections (the database, files being served, children).
constexpr std::size_t kSpareDescriptors = 128;

using tcp = asio::ip::tcp;

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, Serving& serving) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer pause(executor);
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (ec) {
      // Out of descriptors, say: the waiting connections stay queued until some close.
      pause.expires_after(std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto stream = std::make_shared<tcp_stream>(std::move(socket));
    std::weak_ptr<tcp_stream> weak = stream;
    const auto id = serving.connections.admit([weak] {
      if (auto s = weak.lock()) s->socket().close();
    });
    if (!id) {
      stream->close();
      continue;
    }
    asio::co_spawn(executor, serve_connection(stream, serving, *id), asio::detached);
  }
}

}  // namespace

struct HttpHostImpl {
  Dispatcher dispatcher;
  std::function<void()> startup_hook;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::atomic<int> port{0};
};

HttpHost::HttpHost() : impl_(std::make_unique<HttpHostImpl>()) {}

HttpHost::~HttpHost() = default;

void HttpHost::set_startup_hook(std::function<void()> hook) { impl_->startup_hook = std::move(hook); }

void HttpHost::mount(const std::string& prefix, const std::string& dir) { impl_->dispatcher.mounts().add(prefix, dir); }

void HttpHost::set_routes(std::vector<RouteRow> routes) {
  for (RouteRow& row : routes) impl_->dispatcher.router().add(std::move(row));
}

int HttpHost::port() const { return impl_->port; }

namespace {

// Opens, binds and listens on `endpoint`; on failure the acceptor is closed again.
void listen_on(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& ec) {
  acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // POSIX: a port whose last connections wait in TIME_WAIT can be bound again. Windows allows
  // that anyway, and its SO_REUSEADDR would let us share a port another program listens on.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code ignored;
    acceptor.close(ignored);
  }
}

}  // namespace

bool HttpHost::run(const std::string& host, int port) { return run(host, port, port); }

bool HttpHost::run(const std::string& host, int preferred_port, int fallback_port) {
  beast::error_code ec;
  const asio::ip::address address = asio::ip::make_address(host, ec);
  int port = preferred_port;
  tcp::acceptor& acceptor = impl_->acceptor;
  const bool address_ok = !ec;
  if (address_ok) listen_on(acceptor, tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
  if (ec && address_ok && fallback_port != preferred_port) {
    port = fallback_port;
    ec.clear();
    listen_on(acceptor, tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
  }
  if (ec) {
    write_stderr_line("Kestrava: cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    return false;
  }
  impl_->port = acceptor.local_endpoint().port();
  // Connections are queued from here on, so the hook runs with the server already reachable.
  if (impl_->startup_hook) impl_->startup_hook();

  const std::size_t limit = raise_open_file_limit();
  ConnectionTable connections(std::max<std::size_t>(64, limit > kSpareDescriptors ? limit - kSpareDescriptors : 0));
  asio::thread_pool workers(kWorkerCount);
  Serving serving{impl_->dispatcher, workers, connections, impl_->port};
  asio::co_spawn(impl_->io, accept_loop(acceptor, serving), asio::detached);
  impl_->io.run();
  workers.join();
  return true;
}

void HttpHost::stop() {
  asio::post(impl_->io, [impl = impl_.get()] {
    beast::error_code ec;
    impl->acceptor.close(ec);
    impl->io.stop();
  });
}

}  // namespace kestrava
