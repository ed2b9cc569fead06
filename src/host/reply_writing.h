// Writing a wire reply: the head, then its body from memory, from a file in pieces (never
// the whole file in memory), or as chunks while a worker produces it. Each piece has its
// own write deadline.
#pragma once

#include "host/asio.h"
#include "host/serving.h"
#include "host/wire_format.h"
#include "host/wire_reply.h"

namespace kestrava {

// False when the connection cannot go on (a write failed, a file ended early, a produced
// body broke off): the caller closes it.
asio::awaitable<bool> write_reply(tcp_stream& stream, Serving& serving, WireReply& reply, Framing framing);

}  // namespace kestrava
