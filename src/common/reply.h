// What handlers return, apart from plain JSON values, and what the upload route receives.
// Domain code builds these; only host/ turns them into HTTP.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.h"

namespace kestrava {

using Header = std::pair<std::string, std::string>;

// A file sent as it lies on disk. Empty content_type: taken from the file name's extension.
// A missing file is a failure of the handler (answered 500).
struct FileReply {
  std::string path;
  std::string content_type;
  std::vector<Header> headers;
};

// Bytes built in memory, with their status (a route's own 404 or 422 with a body of its own).
struct BytesReply {
  std::string body;
  std::string content_type;
  std::vector<Header> headers;
  int status = 200;
};

// A JSON reply whose background job starts once the reply has been written (or its writing failed),
// on the task runner of the context its route is bound to (host/route.h). A handler that throws
// after building one never starts its job.
struct LaunchReply {
  Json body;
  std::function<void()> job;
};

// A body written as it is produced: `produce` runs on a worker and hands the text out in
// pieces through `write`, which returns once the piece is on its way (so the producer never
// runs far ahead of the client) and throws when the client has gone. Nothing is sent before
// the first piece: a producer that throws before it writes is answered 500 like any handler.
struct StreamReply {
  std::string content_type;
  std::function<void(const std::function<void(std::string_view)>& write)> produce;
  std::vector<Header> headers;  // sent with the head, before the first piece
};

using Reply = std::variant<Json, FileReply, BytesReply, LaunchReply, StreamReply>;

// {"error": message}, sent with status 200.
inline Json error_reply(std::string message) { return Json::object({{"error", Json(std::move(message))}}); }
// {"status": "success"}
inline Json success_reply() { return Json::object({{"status", "success"}}); }

// The file part of a multipart upload.
struct Upload {
  std::string filename;
  std::string content;
};

}  // namespace kestrava
