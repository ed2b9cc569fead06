// The request as the route adapters see it: our own record, filled by the connection from
// the parsed head and body, so that binding and routing can be tested without a server.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrava {

// What a route expects in its body; the glue reads every body, the adapters look only at
// the kind they declared.
enum class BodyKind { none, json, multipart };

// One part of a multipart/form-data body.
struct UploadPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct Request {
  std::string method;  // upper case, as sent
  std::string path;    // percent-decoded, without the query
  // Values of the pattern's {name} segments, as text; the adapters convert them.
  std::map<std::string, std::string> path_params;
  // Query parameters in the order sent; a name may repeat.
  std::vector<std::pair<std::string, std::string>> query;
  std::string content_type;  // the Content-Type header, empty when absent
  std::string body;
  std::vector<UploadPart> uploads;  // the parts of a multipart/form-data body

  // The last value sent for `name` (a repeated parameter counts by its last value).
  std::optional<std::string> query_value(const std::string& name) const {
    std::optional<std::string> found;
    for (const auto& [key, value] : query)
      if (key == name) found = value;
    return found;
  }
  const UploadPart* upload(const std::string& name) const {
    for (const auto& part : uploads)
      if (part.name == name) return &part;
    return nullptr;
  }
};

}  // namespace kestrava
