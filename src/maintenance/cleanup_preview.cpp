// GET /api/clean-ghosts/preview: what the missing-file cleanup would remove, folder by folder.
#include <string>
#include <vector>

#include "common/fs_check.h"
#include "maintenance/listed_folders.h"
#include "maintenance/maintenance_routes.h"
#include "store/database.h"
#include "store/folder_devices.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "store/video_keys.h"

namespace kestrava {

Json preview_missing(UnitOfWork& uow) {
  const std::vector<ListedFolder> folders =
      listed_folders_now(read_folder_list(get_video_dir(uow)), load_folder_devices(uow));
  // One slot per listed folder, and a last one for records under none of them.
  std::vector<long long> missing_in(folders.size() + 1, 0), unreadable_in(folders.size() + 1, 0);
  long long missing = 0, kept = 0;
  std::optional<std::string> outside;  // the folder that holds every missing record under no listed folder
  for (const VideoPath& v : read_video_paths(uow.connection())) {
    const std::string path = v.file_path.value_or("");
    const Presence presence = path_presence(path);
    if (presence == Presence::present) continue;
    ++missing;
    const std::size_t slot = owning_folder(path, folders).value_or(folders.size());
    ++missing_in[slot];
    if (slot == folders.size()) outside = common_folder(outside, path);
    if (presence == Presence::unknown) ++unreadable_in[slot];
    if (presence == Presence::unknown || under_unreachable_folder(path, folders)) ++kept;
  }
  const auto entry = [&](const std::string& folder, bool reachable, const std::string& reason, std::size_t slot) {
    Json e = Json::object({{"folder", folder},
                           {"reachable", reachable},
                           {"missing", missing_in[slot]},
                           {"reason", reason.empty() ? Json() : Json(reason)},
                           {"unreadable", unreadable_in[slot]}});
    return e;
  };
  Json list = Json::array();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    list.push_back(entry(folders[i].folder, folders[i].reachable, folders[i].reason, i));
  }
  // Records under no listed folder: the cleanup removes them in every case, but for those
  // whose file cannot be examined, which keep_unreachable spares.
  // Its `folder` stays the empty text (it is no listed folder); `outside_listed` marks it, and
  // `within` names the deepest folder that holds all of its missing records (empty when they
  // share none), so that the page can name where they lay.
  if (missing_in.back() > 0) {
    Json unlisted = entry("", true, "", folders.size());
    unlisted.set("outside_listed", true);
    unlisted.set("within", outside.value_or(""));
    list.push_back(std::move(unlisted));
  }
  // `missing` is what the cleanup removes; `unreachable` what keep_unreachable spares of it:
  // records under an unreachable folder and files whose presence cannot be told.
  return Json::object({{"missing", missing}, {"folders", std::move(list)}, {"unreachable", kept}});
}

Json clean_ghosts_preview(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  return preview_missing(uow);
}

}  // namespace kestrava
