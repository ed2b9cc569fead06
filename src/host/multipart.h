// Reading a multipart/form-data body into its parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/request.h"

namespace kestrava {

// True when the Content-Type names multipart/form-data (any letter case).
bool is_multipart_form(std::string_view content_type);
// The parts of `body` by the boundary that `content_type` declares; nullopt when there is
// no boundary or the body does not follow it (a part without its blank line, no closing
// delimiter). `body` is emptied as it is read, so that the upload is not held twice.
std::optional<std::vector<UploadPart>> parse_multipart(std::string_view content_type, std::string& body);

}  // namespace kestrava
