// The bytes of a reply's head and of a chunked body's framing. Headers go out sorted by
// name (any letter case), those of one name in the order given: the order our replies have
// always had, so that every reply keeps its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/wire_reply.h"

namespace kestrava {

// How the connection sends this reply.
struct Framing {
  // The client keeps the connection and this is not its last request: "Keep-Alive" tells
  // the idle time and the number of requests.
  bool offered_keep_alive = true;
  // The connection ends after this reply: "Connection: close" (beside "Keep-Alive" when the
  // host ends a connection the client meant to keep, as after a body left unread).
  bool close = false;
  bool head_request = false;  // HEAD: the head alone, with the length the body would have
  bool chunked = false;       // the body follows as chunks (a produced body)
  std::uint64_t content_length = 0;
};

// The idle time a kept-alive connection waits for its next request, and how many requests
// one connection serves; both are told to the client in the Keep-Alive header.
constexpr int kKeepAliveSeconds = 2;
constexpr int kRequestsPerConnection = 5;

// Status line, the reply's headers, the security headers, the framing headers, blank line.
std::string format_head(const WireReply& reply, const Framing& framing);
// One chunk of a chunked body ("{hex size}\r\n{data}\r\n"); empty data gives nothing.
std::string format_chunk(std::string_view data);
// The chunked body's end.
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";
// The interim reply to "Expect: 100-continue".
inline constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace kestrava
