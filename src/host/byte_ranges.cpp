// Single byte ranges of file replies.
#include "host/byte_ranges.h"

#include <cstdint>
#include <string_view>

#include "host/replies.h"

namespace kestrava {
namespace {

// At most 19 digits always fit in 64 unsigned bits, so stoull cannot throw. The digit check also
// keeps out signs and blanks, which stoull would accept.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::stoull(std::string(s));
}

std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

void apply_range(WireReply& reply, const std::optional<std::string>& range) {
  if (!range || !reply.file) return;
  std::string_view spec = strip_blanks(*range);
  if (spec.compare(0, 6, "bytes=") != 0) {
    reply = status_reply(416);
    return;
  }
  spec.remove_prefix(6);
  if (spec.find(',') != std::string_view::npos) return;  // several ranges: the whole file
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) {
    reply = status_reply(416);
    return;
  }
  // Copied now because a 416 replaces `reply`, and its file with it, before the size is written
  // into Content-Range.
  const std::uint64_t size = reply.file->length;
  const std::string_view first_text = strip_blanks(spec.substr(0, dash));
  const std::string_view last_text = strip_blanks(spec.substr(dash + 1));
  const auto first_n = number(first_text);
  const auto last_n = number(last_text);
  std::uint64_t first = 0, last = 0;
  bool ok = true;
  // With 2000 bytes, "-500" gives 1500 to 1999; a count of 2000 or more gives the whole file.
  if (first_text.empty()) {  // the last n bytes
    ok = last_n && *last_n > 0 && size > 0;
    if (ok) {
      first = *last_n >= size ? 0 : size - *last_n;
      last = size - 1;
    }
  } else {
    ok = first_n && (last_text.empty() || last_n);
    if (ok) {
      first = *first_n;
      // An open or too large end is cut to the last byte: "500-" and "500-9999" of 2000 bytes both
      // end at 1999. For an empty file size - 1 wraps around, but the next line refuses that case.
      last = last_text.empty() || *last_n >= size ? size - 1 : *last_n;
      ok = size > 0 && first < size && first <= last;
    }
  }
  if (!ok) {
    const bool malformed = !(first_text.empty() ? last_n.has_value() : first_n && (last_text.empty() || last_n));
    reply = status_reply(416);
    if (!malformed) reply.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  reply.status = 206;
  // Added to the offset, since the file's bytes may already start past 0. `last` is inclusive,
  // hence the + 1 below: 500 to 999 is 500 bytes.
  reply.file->offset += first;
  reply.file->length = last - first + 1;
  reply.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
}

}  // namespace kestrava
