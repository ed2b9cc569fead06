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
#include "platform/memory.h"
#include "platform/open_files.h"
#include "platform/output.h"

namespace kestrava {
namespace {

// Handlers that may block (the database, a dialog, a child program): enough that a page's
// requests never queue behind each other.
constexpr std::size_t kWorkerCount = 16;
// Static files and file pieces: a few reads of the disk at a time are all a disk serves well.
constexpr std::size_t kFileReaderCount = 4;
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

// Once the requests have gone quiet, the heap's free pages go back to the system: requests
// side by side free their memory into the arenas of many threads, which keep it otherwise, and
// no one request knows when the last of them has ended. A round without work after a round
// with some is that moment; while work goes on, or while the server is idle (or only polled
// by the page), nothing is done, so that the walk of the heap never slows a request.
constexpr std::chrono::seconds kMemoryRound{2};

asio::awaitable<void> release_memory_after_work(Serving& serving) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer round(executor);
  std::uint64_t seen = serving.dispatcher.worked();
  bool worked = false;  // the last round saw work
  for (;;) {
    round.expires_after(kMemoryRound);
    beast::error_code ec;
    co_await round.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    const std::uint64_t now = serving.dispatcher.worked();
    const bool working = now != seen;
    seen = now;
    // On a worker: the walk of the heap takes a moment, which the connections' thread never waits.
    if (worked && !working) asio::post(serving.workers, [] { release_free_memory(); });
    worked = working;
  }
}

}  // namespace

struct HttpHostImpl {
  Dispatcher dispatcher;
  std::function<void()> startup_hook;
  std::function<void(const std::string&)> before_file_read;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::atomic<int> port{0};
};

HttpHost::HttpHost() : impl_(std::make_unique<HttpHostImpl>()) {}

HttpHost::~HttpHost() = default;

void HttpHost::set_startup_hook(std::function<void()> hook) { impl_->startup_hook = std::move(hook); }
void HttpHost::set_file_read_hook(std::function<void(const std::string& path)> hook) {
  impl_->before_file_read = std::move(hook);
}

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
  asio::thread_pool file_readers(kFileReaderCount);
  Serving serving{impl_->dispatcher, workers, file_readers, connections, impl_->port, impl_->before_file_read};
  asio::co_spawn(impl_->io, accept_loop(acceptor, serving), asio::detached);
  asio::co_spawn(impl_->io, release_memory_after_work(serving), asio::detached);
  impl_->io.run();
  workers.join();
  file_readers.join();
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
