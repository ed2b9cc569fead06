// Our replies as wire replies.
#include "host/replies.h"

#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/path_text.h"
#include "common/text_rules.h"
#include "host/static_files.h"

namespace kestrava {
namespace {

// Turns a handler's result, or one of the host's own errors, into a WireReply that is written
// later. The body comes from one of three sources: bytes in memory, a file given by path and
// length, or a producer that has yet to run. The error helpers build on one another, from a status
// to its phrase, to a JSON object, to bytes. wire_reply instead picks the form by the type that
// the Reply holds.
WireReply body_reply(int status, std::string body, const std::string& content_type) {
  WireReply out;
  out.status = status;
  out.body = std::move(body);
  out.set_header("Content-Type", content_type);
  return out;
}

// Appends without looking for an equal name, so repeated headers are kept, in their order.
void add_headers(WireReply& out, std::vector<Header> headers) {
  for (auto& h : headers) out.headers.push_back(std::move(h));
}

}  // namespace

std::optional<std::string> WireReply::header(std::string_view name) const {
  // When a name repeats, the first one in the list wins.
  for (const auto& [k, v] : headers)
    if (ascii_lower(k) == ascii_lower(name)) return v;
  return std::nullopt;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

WireReply json_reply(int status, const Json& body) { return body_reply(status, to_reply_json(body), "application/json"); }

WireReply detail_reply(int status, const std::string& text) { return json_reply(status, Json::object({{"detail", Json(text)}})); }

// 404 gives {"detail": "Not Found"}; a status outside the table, such as 409, gives {"detail":
// "Error"}.
WireReply status_reply(int status) { return detail_reply(status, reason_phrase(status)); }

WireReply wire_reply(Reply reply, std::function<void()>& launch) {
  return std::visit(
      [&](auto&& r) -> WireReply {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Json>) {
          return json_reply(200, r);
        } else if constexpr (std::is_same_v<T, LaunchReply>) {
          launch = std::move(r.job);
          return json_reply(200, r.body);
        } else if constexpr (std::is_same_v<T, FileReply>) {
          std::error_code ec;
          const auto size = std::filesystem::file_size(path_from_utf8(r.path), ec);
          if (ec || !std::filesystem::is_regular_file(path_from_utf8(r.path), ec)) throw std::runtime_error("cannot read the file " + r.path);
          WireReply out;
          out.file = FilePart{r.path, 0, static_cast<std::uint64_t>(size)};
          out.set_header("Content-Type", r.content_type.empty() ? content_type_for(r.path) : r.content_type);
          add_headers(out, std::move(r.headers));
          return out;
        } else if constexpr (std::is_same_v<T, StreamReply>) {
          WireReply out;
          out.produce = std::move(r.produce);
          out.set_header("Content-Type", r.content_type.empty() ? "application/octet-stream" : r.content_type);
          add_headers(out, std::move(r.headers));
          return out;
        } else {
          WireReply out = body_reply(r.status, std::move(r.body), r.content_type.empty() ? "application/octet-stream" : r.content_type);
          add_headers(out, std::move(r.headers));
          return out;
        }
      },
      std::move(reply));
}

}  // namespace kestrava
