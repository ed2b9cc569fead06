// The first scan's folder suggestion and the folder check of the settings dialog.
#include "settings/folder_routes.h"

#include <optional>
#include <string>

#include "common/fs_check.h"
#include "platform/user_folders.h"
#include "store/settings.h"
#include "store/unit_of_work.h"

namespace kestrava {

Json folder_check_entry(const std::string& folder, const FolderProbe& probe, bool entry_exists) {
  const char* state = kFolderOk;
  if (probe.state == FolderState::unreadable) state = kFolderUnreadable;
  else if (probe.state == FolderState::absent) state = entry_exists ? kFolderNotAFolder : kFolderNotFound;
  const bool ok = probe.state == FolderState::listed;
  return Json::object({{"folder", folder},
                       {"state", state},
                       {"reason", ok || probe.error.empty() ? Json() : Json(probe.error)}});
}

Json get_folder_suggestion(const Context& ctx) {
  std::string listed;
  {
    UnitOfWork uow(ctx.db);
    listed = get_video_dir(uow);
    uow.close();
  }
  for (const std::string& folder : read_folder_list(listed)) {
    if (probe_folder(folder).state == FolderState::listed) {
      return Json::object({{"folder", folder}, {"source", "listed"}});
    }
  }
  if (std::optional<std::string> videos = user_videos_folder()) {
    return Json::object({{"folder", std::move(*videos)}, {"source", "videos"}});
  }
  return Json::object({{"folder", ""}, {"source", "none"}});
}

Json check_folders(const Context&, const FolderCheck& body) {
  Json folders = Json::array();
  for (const std::string& folder : read_folder_list(body.video_dir)) {
    const FolderProbe probe = probe_folder(folder);
    const bool entry = probe.state == FolderState::absent && path_exists(folder);
    folders.push_back(folder_check_entry(folder, probe, entry));
  }
  return Json::object({{"folders", std::move(folders)}});
}

}  // namespace kestrava
