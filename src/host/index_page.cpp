// GET "/": the page itself, sent as it lies in the frontend directory.
#include "host/index_page.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "host/http_host.h"
#include "platform/path_text.h"

namespace kestrava {
namespace {

std::mutex dir_mu;
std::string frontend_dir_value;  // guarded by dir_mu; set before serving starts

std::string frontend_dir() {
  std::lock_guard lock(dir_mu);
  if (frontend_dir_value.empty()) frontend_dir_value = get_resource_path("frontend");
  return frontend_dir_value;
}

}  // namespace

void set_frontend_dir(std::string dir) {
  std::lock_guard lock(dir_mu);
  frontend_dir_value = std::move(dir);
}

Reply serve_index() {
  const std::filesystem::path page = path_from_utf8(frontend_dir()) / "index.html";
  std::error_code ec;
  // A missing page is a fault of the installation, answered 500; the API goes on working.
  if (!std::filesystem::is_regular_file(page, ec)) throw std::runtime_error("index.html is missing from " + frontend_dir());
  return FileReply{utf8_from_path(page), "", {}};
}

}  // namespace kestrava
