// The claim of a catalogue at start: the lock, the preferred port, or the running program's
// address.
#include "host/instance_claim.h"

#include <exception>
#include <thread>

#include "common/json.h"
#include "common/text_rules.h"
#include "host/asio.h"

namespace kestrava {
namespace {

int port_of_line(std::string_view line) {
  const ParsedInt n = parse_int(line);
  return n.ok() && n.value >= 1 && n.value <= 65535 ? static_cast<int>(n.value) : 0;
}

std::string url_of(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

LockText parse_lock_text(std::string_view text) {
  LockText t;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return t;
  t.last_port = port_of_line(text.substr(0, first_end));
  const std::string_view rest = text.substr(first_end + 1);
  const std::size_t second_end = rest.find('\n');
  if (second_end != std::string_view::npos) t.serving_port = port_of_line(rest.substr(0, second_end));
  return t;
}

std::string lock_text(const LockText& t) {
  std::string text = (t.last_port > 0 ? std::to_string(t.last_port) : std::string()) + "\n";
  if (t.serving_port > 0) text += std::to_string(t.serving_port) + "\n";
  return text;
}

bool serves_catalogue(int port, const std::string& catalogue_path) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  // One deadline for the whole exchange: a program that accepts and never answers is no
  // Kestrava, and a start must not wait on it.
  stream.expires_after(std::chrono::seconds(1));
  http::request<http::empty_body> request{http::verb::get, "/api/catalogue-location", 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024);
  bool answered = false;
  stream.async_connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                       [&](beast::error_code ec) {
                         if (ec) return;
                         http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
                           if (ec) return;
                           http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                             answered = !ec && parser.get().result() == http::status::ok;
                           });
                         });
                       });
  io.run();
  if (!answered) return false;
  try {
    const Json reply = parse_json(parser.get().body());
    const Json* path = reply.find("path");
    return path && path->is_string() && path->as_string() == catalogue_path;
  } catch (const std::exception&) {
    return false;  // not the reply of ours
  }
}

InstanceClaim claim_catalogue(const std::string& lock_path, const ClaimWaiting& waiting) {
  const auto deadline = std::chrono::steady_clock::now() + waiting.patience;
  for (;;) {
    if (std::optional<InstanceLock> lock = InstanceLock::try_take(lock_path)) {
      const LockText before = parse_lock_text(read_lock_text(lock_path));
      lock->write(lock_text({before.last_port, 0}));  // the port of a run that ended serves no more
      return InstanceClaim{std::move(lock), before.last_port, {}};
    }
    const int port = parse_lock_text(read_lock_text(lock_path)).serving_port;
    if (port > 0 && waiting.answers && waiting.answers(port)) return InstanceClaim{std::nullopt, 0, url_of(port)};
    if (std::chrono::steady_clock::now() >= deadline) return InstanceClaim{};
    if (waiting.pause)
      waiting.pause();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool announce_port(InstanceLock& lock, int port) { return lock.write(lock_text({port, port})); }

}  // namespace kestrava
