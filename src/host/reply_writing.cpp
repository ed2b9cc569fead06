// Writing replies.
#include "host/reply_writing.h"

#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include "common/path_text.h"
#include "host/replies.h"
#include "host/store_fault_reply.h"
#include "platform/output.h"

namespace kestrava {
namespace {

// Sends one WireReply over a connection and tells the caller whether that connection can go on.
// write_reply chooses by the body's source: a producer is sent as chunks, a file in pieces with
// its length declared, and a body in memory in one or two writes. A producer runs on a worker, but
// its pieces are written from the stream's executor, with the worker blocked until each write
// ends. The head is held back until there is something to send with it, so a producer that fails
// early can still be answered with a 500.
constexpr std::size_t kFilePiece = std::size_t{64} << 10;

// The deadline starts anew on each call, so it limits one piece and not the whole reply. `bytes`
// is a view: the caller's buffer must stay alive until the co_await ends.
asio::awaitable<bool> send(tcp_stream& stream, std::string_view bytes) {
  beast::error_code ec;
  stream.expires_after(kWriteDeadline);
  co_await asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

asio::awaitable<bool> send_file(tcp_stream& stream, const FilePart& part, std::string head) {
  std::ifstream in(path_from_utf8(part.path), std::ios::binary);
  if (in) in.seekg(static_cast<std::streamoff>(part.offset));
  std::vector<char> piece(kFilePiece);
  std::uint64_t left = part.length;
  std::string bytes = std::move(head);
  for (;;) {
    // A length of 150000 goes out as pieces of 65536, 65536 and 18928 bytes, the first one behind
    // the head.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    std::size_t got = 0;
    if (want > 0 && in) {
      in.read(piece.data(), static_cast<std::streamsize>(want));
      got = static_cast<std::size_t>(in.gcount());
    }
    bytes.append(piece.data(), got);
    left -= got;
    if (!bytes.empty() && !co_await send(stream, bytes)) co_return false;
    bytes.clear();
    // This test has to come before the next one: an empty file reads nothing and is still complete
    // once its head is sent.
    if (left == 0) co_return true;
    if (got == 0) co_return false;  // the file shrank while being sent: the length cannot be kept
  }
}

// The connection's side of a produced body: each piece the worker hands over is written
// from the connection's own executor while the worker waits.
struct ProducedBody {
  tcp_stream& stream;
  std::string head;
  bool head_sent = false;
  bool broken = false;

  void write(std::string_view piece) {
    // An empty piece would become a chunk of size zero, which ends a chunked body.
    if (piece.empty()) return;
    std::string bytes = head_sent ? std::string() : std::move(head);
    head_sent = true;
    bytes += format_chunk(piece);
    std::promise<bool> done;
    auto written = done.get_future();
    // Capturing the locals by reference works because this thread waits in written.get() until the
    // completion handler has set the promise.
    asio::post(stream.get_executor(), [this, &bytes, &done] {
      stream.expires_after(kWriteDeadline);
      asio::async_write(stream, asio::buffer(bytes), [&done](beast::error_code ec, std::size_t) { done.set_value(!ec); });
    });
    if (!written.get()) {
      // Set before the throw, so that write_reply still learns of the failure if the producer
      // swallows the exception.
      broken = true;
      throw std::runtime_error("the client went away");
    }
  }
};

struct ProduceResult {
  bool failed_before_sending = false;
  std::string failure;
  std::exception_ptr caught;  // the failure itself, for a reply that tells its cause
};

}  // namespace

asio::awaitable<bool> write_reply(tcp_stream& stream, Serving& serving, WireReply& reply, Framing framing) {
  if (reply.produce) {
    framing.chunked = true;
    auto body = std::make_shared<ProducedBody>(ProducedBody{stream, format_head(reply, framing)});
    if (framing.head_request) co_return co_await send(stream, body->head);
    // The job is a named local, not a temporary of the co_await expression: GCC 12 mishandles
    // lambda temporaries there.
    auto job = [body, produce = std::move(reply.produce)]() -> ProduceResult {
      try {
        produce([&](std::string_view piece) { body->write(piece); });
      } catch (const std::exception& e) {
        if (!body->head_sent) return {true, e.what(), std::current_exception()};
        body->broken = true;
      } catch (...) {
        if (!body->head_sent) return {true, "unknown failure", std::current_exception()};
        body->broken = true;
      }
      return {};
    };
    ProduceResult result = co_await run_on(serving.workers, std::move(job));
    if (result.failed_before_sending) {
      // A database fault found before the first byte is answered in words, as from a route.
      const std::optional<Json> told = result.caught ? store_fault_reply(result.caught) : std::nullopt;
      if (!told) write_stderr_line("Kestrava: producing a reply failed: " + result.failure);
      WireReply failed = told ? json_reply(200, *told) : status_reply(500);
      framing.chunked = false;
      framing.content_length = failed.body.size();
      const std::string bytes = format_head(failed, framing) + failed.body;
      co_return co_await send(stream, bytes);
    }
    if (body->broken) co_return false;
    std::string tail = body->head_sent ? std::string() : std::move(body->head);
    tail += kLastChunk;
    co_return co_await send(stream, tail);
  }
  if (reply.file) {
    framing.content_length = reply.file->length;
    std::string head = format_head(reply, framing);
    if (framing.head_request) co_return co_await send(stream, head);
    co_return co_await send_file(stream, *reply.file, std::move(head));
  }
  framing.content_length = reply.body.size();
  std::string bytes = format_head(reply, framing);
  if (!framing.head_request) {
    if (reply.body.size() < kFilePiece) {
      bytes += reply.body;
    } else {
      if (!co_await send(stream, bytes)) co_return false;
      co_return co_await send(stream, reply.body);
    }
  }
  co_return co_await send(stream, bytes);
}

}  // namespace kestrava
