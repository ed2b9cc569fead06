// Where the catalogue lives, told and shown.
#include "settings/catalogue_location.h"

#include <filesystem>

#include "common/path_text.h"
#include "common/reply.h"

namespace kestrava {

std::string catalogue_file_path(const std::string& db_file) {
  std::error_code ec;
  const std::filesystem::path file = path_from_utf8(db_file);
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  return utf8_from_path(ec ? file : full.lexically_normal());
}

std::string catalogue_location_line(const std::string& db_file) { return "カタログ: " + catalogue_file_path(db_file); }

Json get_catalogue_location(const Context& ctx) {
  const std::string path = catalogue_file_path(ctx.db.path());
  return Json::object({{"path", Json(path)}, {"folder", Json(utf8_from_path(path_from_utf8(path).parent_path()))}});
}

Json open_catalogue_folder(const Context& ctx) {
  if (OsError err = ctx.desktop.reveal(catalogue_file_path(ctx.db.path()))) return error_reply(*err);
  return success_reply();
}

}  // namespace kestrava
