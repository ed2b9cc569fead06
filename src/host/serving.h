// What every connection shares: the dispatch, the pools its handlers run on, the open
// connections, and the port we serve on. Internal to host/.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/asio.h"
#include "host/connection_table.h"
#include "host/dispatch.h"

namespace kestrava {

struct Serving {
  Dispatcher& dispatcher;
  asio::thread_pool& workers;  // routes that may block
  // Every read of the disk for a reply (static files, file pieces), so that the connections'
  // thread never waits on a disk, and no blocked route delays a file.
  asio::thread_pool& file_readers;
  ConnectionTable& connections;
  int port = 0;
  // Called on a file reader before each piece of a file reply is read (tests hold it there).
  std::function<void(const std::string& path)> before_file_read;
};

using tcp_stream = beast::tcp_stream;

// Deadlines: a whole request head; a body; each piece of a reply written.
constexpr std::chrono::seconds kHeadDeadline{10};
constexpr std::chrono::seconds kBodyDeadline{120};
constexpr std::chrono::seconds kWriteDeadline{30};

// Runs `f` on `pool` and resumes the calling coroutine on its own executor with the result.
// `f` must not throw.
template <class Pool, class F>
asio::awaitable<decltype(std::declval<F&>()())> run_on(Pool& pool, F f) {
  using R = decltype(f());
  auto home = co_await asio::this_coro::executor;
  // A named initiation, not a temporary of the co_await expression: GCC 12 mishandles
  // lambda temporaries there.
  auto initiation = [&pool, home](auto handler, F job) mutable {
    asio::post(pool, [home, job = std::move(job), handler = std::move(handler)]() mutable {
      R result = job();
      asio::post(home, [result = std::move(result), handler = std::move(handler)]() mutable {
        handler(std::move(result));
      });
    });
  };
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(R)>(std::move(initiation),
                                                                                 asio::use_awaitable, std::move(f));
}

}  // namespace kestrava
