// The screen of a request head.
#include "host/header_screen.h"

#include "host/replies.h"

namespace kestrava {

namespace {

// A head broken or over its caps ends its connection with the reply.
WireReply closing(int status) {
  WireReply reply = status_reply(status);
  reply.close = true;
  return reply;
}

}  // namespace

std::optional<WireReply> screen_head(const HeadFacts& head) {
  if (head.header_fields > kHeaderCountCap) return closing(431);
  if (head.target_bytes > kTargetBytesCap) return closing(414);
  if (head.content_length_fields > 1) return closing(400);
  const GuardVerdict verdict = check_request(head.guard);
  if (verdict.status != 0) return detail_reply(verdict.status, verdict.reason);
  if (head.content_length && *head.content_length > head.body_cap) return status_reply(413);
  return std::nullopt;
}

WireReply oversized_head_reply(bool line_ended) { return closing(line_ended ? 431 : 414); }

}  // namespace kestrava
