// The screen a request meets once its head is read and before any of its body is: the
// head's own limits, the request guard (request_guard.h), and the body cap as far as
// Content-Length tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/request_guard.h"
#include "host/wire_reply.h"

namespace kestrava {

// Limits of a request head: its bytes in all (request line included), the number of its
// header fields, and the length of its target.
constexpr std::size_t kHeadBytesCap = std::size_t{64} << 10;
constexpr std::size_t kHeaderCountCap = 100;
constexpr std::size_t kTargetBytesCap = 8192;

struct HeadFacts {
  GuardInput guard;                           // method, decoded path, headers, our port
  std::size_t header_fields = 0;              // how many header fields came
  std::size_t target_bytes = 0;               // the target as sent
  std::optional<std::uint64_t> content_length;
  std::size_t content_length_fields = 0;      // how many Content-Length headers came
  std::size_t body_cap = 0;                   // the cap for this request's body
};

// The refusal for this head, or nullopt when the request goes on: 431 for more header
// fields than the cap, 414 for a target over its cap, 400 for a second Content-Length,
// the guard's refusal, 413 for a Content-Length over the body cap. The first three end
// the connection.
std::optional<WireReply> screen_head(const HeadFacts& head);

// The reply to a head that went over kHeadBytesCap before it ended: 414 when the request
// line had not ended by then (`line_ended` false), 431 otherwise.
WireReply oversized_head_reply(bool line_ended);

}  // namespace kestrava
