// A client connection's loop.
#include "host/connection.h"

#include <limits>
#include <optional>
#include <vector>

#include "common/text_rules.h"
#include "host/body_reading.h"
#include "host/header_screen.h"
#include "host/multipart.h"
#include "host/replies.h"
#include "host/reply_writing.h"
#include "host/request_target.h"

namespace kestrava {
namespace {

constexpr auto kKeepAliveIdle = std::chrono::seconds(kKeepAliveSeconds);

struct ParsedHead {
  HeadFacts facts;
  Request request;
  std::optional<std::string> range;
  bool expects_continue = false;
  bool announces_body = false;
  bool keep_alive = true;
};

ParsedHead parse_head(const http::request_parser<http::empty_body>& parser, const Serving& serving) {
  const auto& head = parser.get();
  ParsedHead out;
  out.request.method = std::string(head.method_string());
  const std::string_view target(head.target().data(), head.target().size());
  RequestTarget split = split_target(target);
  out.request.path = std::move(split.path);
  out.request.query = std::move(split.query);
  out.facts.guard.method = out.request.method;
  out.facts.guard.path = out.request.path;
  out.facts.guard.port = serving.port;
  out.facts.target_bytes = target.size();
  for (const auto& field : head) {
    ++out.facts.header_fields;
    std::string name(field.name_string());
    std::string value(field.value());
    // A header sent with no value reads as not sent ("Host:" is a missing Host).
    if (value.empty()) continue;
    const std::string lower = ascii_lower(name);
    if (lower == "content-length") ++out.facts.content_length_fields;
    if (lower == "content-type" && out.request.content_type.empty()) out.request.content_type = value;
    if (lower == "range" && !out.range) out.range = value;
    if (lower == "expect" && ascii_lower(value) == "100-continue") out.expects_continue = true;
    out.facts.guard.headers.emplace_back(std::move(name), std::move(value));
  }
  if (const auto length = parser.content_length()) out.facts.content_length = *length;
  out.announces_body = parser.chunked() || out.facts.content_length_fields > 0;
  out.facts.body_cap = serving.dispatcher.body_cap(out.request.method, out.request.path);
  out.keep_alive = parser.keep_alive();
  return out;
}

// True when the parser has taken the whole request line (its target is known then).
bool request_line_ended(const http::request_parser<http::empty_body>& parser) {
  return !parser.get().target().empty();
}

// After a refusal that leaves bytes unread: the kernel would answer those bytes with a
// reset that can destroy the reply before the client reads it. So the sending side is shut
// and a bounded amount is read and dropped (never the whole of a large body or head).
asio::awaitable<void> linger_briefly(tcp_stream& stream) {
  beast::error_code ec;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  std::vector<char> scratch(std::size_t{64} << 10);
  stream.expires_after(std::chrono::milliseconds(500));
  for (std::size_t dropped = 0; dropped < (std::size_t{1} << 20);) {
    const std::size_t n = co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    dropped += n;
  }
}

}  // namespace

asio::awaitable<void> serve_connection(std::shared_ptr<tcp_stream> stream_ptr, Serving& serving, ConnectionTable::Id id) {
  tcp_stream& stream = *stream_ptr;
  beast::flat_buffer buffer;
  beast::error_code ec;
  bool refused = false;  // the connection ends on a refusal that left bytes unread
  for (int served = 0; served < kRequestsPerConnection;) {
    // Waiting for the first byte of the next request costs nothing but the socket; the
    // oldest such connections are the first closed when the table is full.
    if (buffer.size() == 0) {
      serving.connections.set_idle(id, true);
      stream.expires_after(served == 0 ? std::chrono::seconds(kHeadDeadline) : kKeepAliveIdle);
      const std::size_t n =
          co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(asio::use_awaitable, ec));
      serving.connections.set_idle(id, false);
      if (ec) break;
      buffer.commit(n);
    }
    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kHeadBytesCap));
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(kHeadDeadline);
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    Framing framing;
    framing.offered_keep_alive = false;
    framing.close = true;
    if (ec == http::error::header_limit) {
      WireReply refusal = oversized_head_reply(request_line_ended(parser));
      co_await write_reply(stream, serving, refusal, framing);
      refused = true;
      break;
    }
    if (ec && ec.category() == beast::error_code(http::error::bad_method).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message) {
      WireReply refusal = status_reply(400);
      co_await write_reply(stream, serving, refusal, framing);
      refused = true;
      break;
    }
    if (ec) break;

    ParsedHead head = parse_head(parser, serving);
    ++served;
    framing.head_request = head.request.method == "HEAD";
    framing.offered_keep_alive = head.keep_alive && served < kRequestsPerConnection;
    framing.close = !framing.offered_keep_alive;

    std::optional<WireReply> reply = screen_head(head.facts);
    const bool form_not_taken = head.announces_body && is_multipart_form(head.request.content_type) &&
                                !serving.dispatcher.takes_upload(head.request.method, head.request.path);
    if (!reply && head.announces_body && !form_not_taken) {
      if (head.expects_continue) {
        stream.expires_after(kWriteDeadline);
        co_await asio::async_write(stream, asio::buffer(kContinue.data(), kContinue.size()),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
      }
      const BodyOutcome outcome = co_await read_capped_body(stream, buffer, parser, head.facts.body_cap, head.request.body);
      if (outcome == BodyOutcome::gone) break;
      if (outcome != BodyOutcome::read) reply = status_reply(outcome == BodyOutcome::over_cap ? 413 : 400);
      if (!reply && is_multipart_form(head.request.content_type)) {
        auto parts = parse_multipart(head.request.content_type, head.request.body);
        if (parts) head.request.uploads = std::move(*parts);
        else reply = status_reply(400);
      }
    }
    // A body left unread ends the connection with the reply.
    const bool body_left = (head.announces_body && (reply || form_not_taken)) || (reply && reply->close);
    if (!reply) {
      const Lane lane = serving.dispatcher.lane(head.request.method, head.request.path);
      if (lane == Lane::files) {
        auto job = [&serving, request = std::move(head.request), range = head.range]() mutable {
          return serving.dispatcher.dispatch(std::move(request), range);
        };
        reply = co_await run_on(serving.file_readers, std::move(job));
      } else if (lane != Lane::worker) {
        // Answered at once on this thread: what the host serves itself, and the ungated
        // routes, which answer from the program's own state and never block.
        reply = serving.dispatcher.dispatch(std::move(head.request), head.range);
      } else {
        auto job = [&serving, request = std::move(head.request), range = head.range]() mutable {
          return serving.dispatcher.dispatch(std::move(request), range);
        };
        reply = co_await run_on(serving.workers, std::move(job));
      }
    }
    if (body_left || reply->close) framing.close = true;
    const bool written = co_await write_reply(stream, serving, *reply, framing);
    if (reply->after_write) reply->after_write();
    refused = written && body_left;
    if (!written || framing.close) break;
  }
  serving.connections.remove(id);
  if (refused) co_await linger_briefly(stream);
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.close();
}

}  // namespace kestrava
