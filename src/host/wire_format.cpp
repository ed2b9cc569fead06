// Reply heads and chunk framing.
#include "host/wire_format.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/text_rules.h"
#include "host/request_guard.h"

namespace kestrava {

std::string format_head(const WireReply& reply, const Framing& framing) {
  std::vector<Header> headers = reply.headers;
  for (const auto& h : security_headers()) headers.push_back(h);
  // Exactly one of the two headers goes out: HTTP/1.1 forbids sending Content-Length together with
  // Transfer-Encoding.
  if (framing.chunked) {
    headers.emplace_back("Transfer-Encoding", "chunked");
  } else {
    headers.emplace_back("Content-Length", std::to_string(framing.content_length));
  }
  if (framing.head_request) headers.emplace_back("Accept-Ranges", "bytes");
  if (framing.offered_keep_alive)
    headers.emplace_back("Keep-Alive", "timeout=" + std::to_string(kKeepAliveSeconds) + ", max=" +
                                           std::to_string(kRequestsPerConnection));
  if (framing.close) headers.emplace_back("Connection", "close");
  // The sort must be stable, or headers of the same name could swap places.
  std::stable_sort(headers.begin(), headers.end(),
                   [](const Header& a, const Header& b) { return ascii_lower(a.first) < ascii_lower(b.first); });
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  return out;
}

std::string format_chunk(std::string_view data) {
  // A chunk of size 0 marks the end of a chunked body, so framing empty data would cut the reply
  // short for the client.
  if (data.empty()) return {};
  char size[32];
  // 26 bytes of data give "1a\r\n". The buffer has room for the 16 hex digits of a 64-bit size,
  // the line end and the terminating NUL.
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  std::string out = size;
  out.append(data);
  out += "\r\n";
  return out;
}

}  // namespace kestrava
