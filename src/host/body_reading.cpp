// Capped body reading.
#include "host/body_reading.h"

namespace kestrava {

asio::awaitable<BodyOutcome> read_capped_body(tcp_stream& stream, beast::flat_buffer& buffer,
                                              http::request_parser<http::empty_body>& head, std::size_t cap,
                                              std::string& body) {
  // Converting the head's parser keeps its parsed header and framing; `head` is spent afterwards.
  http::request_parser<http::string_body> parser(std::move(head));
  parser.body_limit(cap);
  beast::error_code ec;
  // One deadline spans the whole body; arriving bytes do not extend it.
  stream.expires_after(kBodyDeadline);
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec == http::error::body_limit) co_return BodyOutcome::over_cap;
  // body_limit shares this category, so it has to be tested first. Socket errors and timeouts fall
  // through to gone.
  if (ec && ec.category() == beast::error_code(http::error::body_limit).category()) co_return BodyOutcome::malformed;
  if (ec) co_return BodyOutcome::gone;
  body = std::move(parser.get().body());
  co_return BodyOutcome::read;
}

}  // namespace kestrava
