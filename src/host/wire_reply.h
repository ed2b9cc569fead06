// A reply as the connection writes it: status, headers, and one form of body. Built by the
// dispatch and the static mounts, written by the connection (wire_format.h frames it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/reply.h"

namespace kestrava {

// A part of a file on disk, read in pieces while it is written.
struct FilePart {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct WireReply {
  int status = 200;
  std::vector<Header> headers;  // the reply's own (Content-Type, Allow, ...); framing comes later
  std::string body;             // sent when neither file nor produce is set
  std::optional<FilePart> file;
  // A body sent chunked as it is produced (StreamReply).
  std::function<void(const std::function<void(std::string_view)>&)> produce;
  // Runs once the reply has been written, or its writing failed.
  std::function<void()> after_write;
  // The connection ends after this reply (a body left unread, say).
  bool close = false;

  void set_header(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
  std::optional<std::string> header(std::string_view name) const;
};

// The reason phrase of a status code ("Not Found").
const char* reason_phrase(int status);

}  // namespace kestrava
