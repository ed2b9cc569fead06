// Replies into the HTTP library's response.
#include "host/replies.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/static_files.h"
#include "platform/path_text.h"

namespace kestrava {
namespace {

void set_body(httplib::Response& res, int status, std::string body, const std::string& content_type) {
  res.status = status;
  // Moved in rather than set_content(), which would copy a listing of many megabytes.
  res.body = std::move(body);
  res.set_header("Content-Type", content_type);
}

void add_headers(httplib::Response& res, const std::vector<Header>& headers) {
  for (const auto& [name, value] : headers) res.set_header(name, value);
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& out) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  std::string data(static_cast<std::size_t>(size), '\0');
  in.read(data.data(), size);
  // A file that shrank while being read gives what was there.
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return false;
  out = std::move(data);
  return true;
}

void write_json(int status, const Json& body, httplib::Response& res) {
  set_body(res, status, to_reply_json(body), "application/json");
}

void write_detail(int status, const std::string& text, httplib::Response& res) {
  write_json(status, Json::object({{"detail", Json(text)}}), res);
}

void close_after_reply(httplib::Response& res) {
  auto body = std::make_shared<const std::string>(std::move(res.body));
  res.body.clear();
  const std::string content_type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");  // the provider sets it again
  res.set_header("Connection", "close");
  res.set_content_provider(
      body->size(), content_type.empty() ? "text/plain" : content_type,
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        sink.write(body->data() + offset, length);
        return false;
      });
}

namespace {

// The library calls a content provider's releaser when it destroys the response, which is
// after the reply has been written or its writing failed: the job starts from there. The body
// goes out through the provider with its length, so the bytes are those of a plain body.
void write_launch(LaunchReply reply, httplib::Response& res, const Launcher& launch) {
  auto body = std::make_shared<const std::string>(to_reply_json(reply.body));
  auto job = std::make_shared<std::function<void()>>(std::move(reply.job));
  res.status = 200;
  res.set_content_provider(
      body->size(), "application/json",
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
      },
      [job, launch](bool) {
        if (*job && launch) launch(std::move(*job));
        *job = nullptr;
      });
}

}  // namespace

void write_reply(Reply reply, httplib::Response& res, const Launcher& launch) {
  std::visit(
      [&](auto&& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Json>) {
          write_json(200, r, res);
        } else if constexpr (std::is_same_v<T, LaunchReply>) {
          write_launch(std::move(r), res, launch);
        } else if constexpr (std::is_same_v<T, FileReply>) {
          std::string data;
          if (!read_whole_file(r.path, data)) throw std::runtime_error("cannot read the file " + r.path);
          set_body(res, 200, std::move(data), r.content_type.empty() ? content_type_for(r.path) : r.content_type);
          add_headers(res, r.headers);
        } else {
          set_body(res, 200, std::move(r.body), r.content_type.empty() ? "application/octet-stream" : r.content_type);
          add_headers(res, r.headers);
        }
      },
      std::move(reply));
}

}  // namespace kestrava
