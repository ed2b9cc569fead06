// Reading a request body within its cap. A Content-Length over the cap was refused before
// (header_screen.h); a chunked body is counted as it comes and reading stops at the cap.
#pragma once

#include <string>

#include "host/asio.h"
#include "host/serving.h"

namespace kestrava {

enum class BodyOutcome { read, over_cap, malformed, gone };

// Reads the body that `head` announces into `body`, taking over the head's parser.
asio::awaitable<BodyOutcome> read_capped_body(tcp_stream& stream, beast::flat_buffer& buffer,
                                              http::request_parser<http::empty_body>& head, std::size_t cap,
                                              std::string& body);

}  // namespace kestrava
