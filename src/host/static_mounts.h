// The static mounts: directories served below a path prefix for GET and HEAD.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/request.h"
#include "host/wire_reply.h"

namespace kestrava {

class StaticMounts {
 public:
  // Serves the files below `dir` at "{prefix}/..." (static_files.h says which files).
  void add(std::string prefix, std::string dir);
  // The reply when the path lies in a mount: the file (sent in pieces, a single Range
  // honoured), 404 for no file, 405 for a method other than GET and HEAD; nullopt when the
  // path lies in no mount.
  std::optional<WireReply> serve(const Request& request, const std::optional<std::string>& range) const;
  // True when `path` lies in a mount: serve() would look at the disk for it.
  bool covers(const std::string& path) const;

 private:
  struct Mount {
    std::string prefix;
    std::string dir;
  };
  std::vector<Mount> mounts_;
};

}  // namespace kestrava
