// Routes that read and save settings, and the folder chooser.
#include "settings/settings_routes.h"

#include <string>

#include "platform/desktop.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {
constexpr const char* kChooserTitle = "管理対象の動画フォルダを選択してください";
}

Json get_settings(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  std::string video_dir = get_video_dir(uow);
  std::int64_t thumb_size = get_thumb_size(uow);
  uow.close();
  return Json::object({{"video_dir", std::move(video_dir)}, {"thumb_size", static_cast<long long>(thumb_size)}});
}

Json update_settings(const Context& ctx, const SettingsUpdate& body) {
  UnitOfWork uow(ctx.db);
  // Both settings are written in one unit of work and share the single commit below.
  put_setting(uow, kVideoDirKey, body.video_dir);
  put_setting(uow, kThumbSizeKey, body.thumb_size.digits);
  uow.commit();
  uow.close();
  return Json::object({{"status", "success"}, {"message", "保存しました"}});
}

Json get_ui_settings(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  std::optional<std::string> stored;
  // The text is copied out, so the unit of work can be closed before parsing starts.
  if (std::optional<Setting> s = uow.find_setting(kUiPreferencesKey)) stored = s->value();
  uow.close();
  // No record and an empty one both answer with an empty object, so a first visit is no error.
  if (!stored || stored->empty()) return Json::object();
  try {
    return parse_json(*stored);
  } catch (const JsonParseError&) {
    return Json::object();  // unreadable preferences are as good as none; the record stays
  }
}

Json update_ui_settings(const Context& ctx, const UISettingsUpdate& body) {
  UnitOfWork uow(ctx.db);
  // The state is stored whole under one key; nothing from the earlier record is read or merged in.
  put_setting(uow, kUiPreferencesKey, to_stored_json(body.ui_state.value));
  uow.commit();
  uow.close();
  return Json::object({{"status", "success"}});
}

Json select_folder(const Context& ctx) {
  // Nothing is saved here: the choice only goes back to the caller, and update_settings is what
  // stores a folder.
  FolderChoice choice = ctx.desktop.choose_folder(kChooserTitle);
  switch (choice.outcome) {
    case FolderChoice::Outcome::chosen:
      return Json::object({{"folder", std::move(choice.folder)}});
    case FolderChoice::Outcome::cancelled:
      // Cancelling is an ordinary answer with an empty folder; only a failure carries the "error"
      // key.
      return Json::object({{"folder", ""}});
    case FolderChoice::Outcome::failed:
      break;
  }
  return Json::object({{"error", std::move(choice.error)}});
}

}  // namespace kestrava
