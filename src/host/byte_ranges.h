// The Range header of a file reply: one range is served as 206 with Content-Range; several
// ranges get the whole file with 200 (a reply many times the file's size is never built);
// a range that does not parse or lies beyond the file is 416.
#pragma once

#include <optional>
#include <string>

#include "host/wire_reply.h"

namespace kestrava {

// `reply` carries a file (the whole of it); `range` is the Range header when sent.
void apply_range(WireReply& reply, const std::optional<std::string>& range);

}  // namespace kestrava
