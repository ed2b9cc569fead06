// GET /api/clean-ghosts/preview: what the missing-file cleanup would remove, folder by folder.
#include <string>
#include <vector>

#include "common/fs_check.h"
#include "maintenance/listed_folders.h"
#include "maintenance/maintenance_routes.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "store/video_keys.h"

namespace kestrava {

// Counts the records whose file is gone and changes nothing: no record is set or removed here, and
// the unit of work is never committed. Folder reachability is tested once up front, then each
// record's path is tested. A missing record goes either to the listed folder that owns it or to
// the unlisted count, so the counts in the list add up to the total.
Json preview_missing(UnitOfWork& uow) {
  const std::vector<ListedFolder> folders = listed_folders_now(read_folder_list(get_video_dir(uow)));
  std::vector<long long> per_folder(folders.size(), 0);
  long long unlisted = 0, missing = 0;
  for (const VideoPath& v : read_video_paths(uow.connection())) {
    const std::string path = v.file_path.value_or("");
    if (path_exists(path)) continue;
    ++missing;
    // With both /v and /v/a listed, a missing /v/a/x.mp4 counts under /v/a alone, so nested
    // folders do not count it twice.
    if (auto owner = owning_folder(path, folders)) {
      ++per_folder[*owner];
    } else {
      ++unlisted;
    }
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    list.push_back(Json::object({{"folder", folders[i].folder},
                                 {"reachable", folders[i].reachable},
                                 {"missing", per_folder[i]}}));
  }
  // Records under no listed folder: the cleanup removes them in every case.
  if (unlisted > 0) {
    list.push_back(Json::object({{"folder", ""}, {"reachable", true}, {"missing", unlisted}}));
  }
  return Json::object({{"missing", missing}, {"folders", std::move(list)}});
}

Json clean_ghosts_preview(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  return preview_missing(uow);
}

}  // namespace kestrava
