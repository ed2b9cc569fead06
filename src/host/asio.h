// The one place that includes Boost.Asio and Boost.Beast for the host. Boost 1.74's
// coroutine support uses std::exchange without including <utility>, so that comes first.
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrava {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
}  // namespace kestrava
