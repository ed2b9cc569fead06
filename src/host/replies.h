// Our replies as wire replies: JSON values, files, bytes, streams, and the host's own error
// replies. Internal to host/.
#pragma once

#include <string>

#include "common/reply.h"
#include "host/wire_reply.h"

namespace kestrava {

// Status 200 with the handler's reply. A FileReply whose file cannot be opened throws
// std::runtime_error (the host answers 500). A LaunchReply's job goes into `launch`.
WireReply wire_reply(Reply reply, std::function<void()>& launch);

// A JSON body with `status`: Content-Type application/json, compact UTF-8.
WireReply json_reply(int status, const Json& body);
// {"detail": text} with `status`, the form of the host's 404, 405 and 500 replies.
WireReply detail_reply(int status, const std::string& text);
// {"detail": reason phrase} with `status`.
WireReply status_reply(int status);

}  // namespace kestrava
