// Writing our replies into the HTTP library's response: JSON values, files, bytes, and the
// host's own error replies. Internal to host/.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <httplib.h>

#include "common/reply.h"

namespace kestrava {

// Takes a LaunchReply's job once its reply has been written or its writing failed.
using Launcher = std::function<void(std::function<void()> job)>;

// Status 200 with the handler's reply. A FileReply whose file cannot be read throws
// std::runtime_error (the host answers 500); the response is left untouched then.
// A LaunchReply's body goes out like a JSON reply; its job is handed to `launch` when the
// library is done with the response, whether the writing succeeded or not.
void write_reply(Reply reply, httplib::Response& res, const Launcher& launch);

// A JSON body with `status`: Content-Type application/json, compact UTF-8.
void write_json(int status, const Json& body, httplib::Response& res);
// {"detail": text} with `status`, the form of the host's 404, 405 and 500 replies.
void write_detail(int status, const std::string& text, httplib::Response& res);

// Ends the connection once `res` (already filled) has been sent, so that the rest of a
// request body we chose not to read is never read: the library keeps a connection open
// unless writing the reply fails, so the body goes out through a provider that reports
// failure after it has written every byte.
void close_after_reply(httplib::Response& res);

// The whole file at `path`; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace kestrava
