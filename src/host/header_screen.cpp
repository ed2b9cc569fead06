// The screen of a request head.
#include "host/header_screen.h"

#include "host/replies.h"

namespace kestrava {

std::optional<WireReply> screen_head(const HeadFacts& head) {
  if (head.header_fields > kHeaderCountCap) return status_reply(431);
  if (head.target_bytes > kTargetBytesCap) return status_reply(414);
  if (head.content_length_fields > 1) return status_reply(400);
  const GuardVerdict verdict = check_request(head.guard);
  if (verdict.status != 0) return detail_reply(verdict.status, verdict.reason);
  if (head.content_length && *head.content_length > head.body_cap) return status_reply(413);
  return std::nullopt;
}

WireReply oversized_head_reply(bool line_ended) { return status_reply(line_ended ? 431 : 414); }

}  // namespace kestrava
