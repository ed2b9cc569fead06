// The static mounts.
#include "host/static_mounts.h"

#include <filesystem>
#include <utility>

#include "common/path_text.h"
#include "host/byte_ranges.h"
#include "host/replies.h"
#include "host/static_files.h"

namespace kestrava {

void StaticMounts::add(std::string prefix, std::string dir) { mounts_.push_back({std::move(prefix), std::move(dir)}); }

std::optional<WireReply> StaticMounts::serve(const Request& request, const std::optional<std::string>& range) const {
  // The first mount whose prefix fits gives the answer, even a 404 or 405; later mounts are not
  // tried for the same path.
  for (const Mount& mount : mounts_) {
    const std::string& p = request.path;
    if (p.compare(0, mount.prefix.size(), mount.prefix) != 0) continue;
    if (p.size() != mount.prefix.size() && p[mount.prefix.size()] != '/') continue;  // "/staticindex.html"
    if (request.method != "GET" && request.method != "HEAD") {
      WireReply reply = status_reply(405);
      reply.set_header("Allow", "GET, HEAD");
      return reply;
    }
    // With the prefix "/static", "/static/css/a.css" gives "css/a.css". Both "/static" and
    // "/static/" give an empty string, which resolve_static_file refuses, so a mount's root is a
    // 404.
    const std::string relative = p.size() > mount.prefix.size() ? p.substr(mount.prefix.size() + 1) : "";
    const auto file = resolve_static_file(mount.dir, relative);
    std::error_code ec;
    // The file may vanish after it was resolved; the error code turns that into a 404 instead of
    // an exception.
    const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
    if (!file || ec) return status_reply(404);
    WireReply reply;
    reply.file = FilePart{utf8_from_path(*file), 0, static_cast<std::uint64_t>(size)};
    reply.set_header("Content-Type", content_type_for(utf8_from_path(file->filename())));
    apply_range(reply, range);
    return reply;
  }
  return std::nullopt;
}

}  // namespace kestrava
