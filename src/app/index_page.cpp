// GET "/": the page itself, sent as it lies in the frontend directory.
#include "app/index_page.h"

#include <filesystem>
#include <stdexcept>

#include "common/path_text.h"

namespace kestrava {

Reply serve_index(const Context& ctx) {
  const std::string& dir = ctx.places.frontend_dir;
  const std::filesystem::path page = path_from_utf8(dir) / "index.html";
  std::error_code ec;
  // A missing page is a fault of the installation, answered 500; the API goes on working.
  if (!std::filesystem::is_regular_file(page, ec)) throw std::runtime_error("index.html is missing from " + dir);
  return FileReply{utf8_from_path(page), "", {}};
}

}  // namespace kestrava
