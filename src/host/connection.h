// One client connection: requests read one after another (pipelined ones wait in the
// buffer and are answered in order), each head within its deadline and caps, each body
// within its cap, the handler run off the connection's thread, the reply written, and the
// connection kept for the next request or closed.
#pragma once

#include "host/asio.h"
#include "host/serving.h"

namespace kestrava {

// Serves `socket` until the client or a rule ends the connection; `id` is its row in
// serving.connections, removed at the end.
asio::awaitable<void> serve_connection(std::shared_ptr<tcp_stream> stream, Serving& serving, ConnectionTable::Id id);

}  // namespace kestrava
