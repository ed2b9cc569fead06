// Routes beside the settings that look at folders before any scan: the folder a new
// catalogue's first scan is offered, and what the system says of each folder of a folder
// list text as the settings dialog holds it (saved or not).
#pragma once

#include <string>

#include "common/body_shape.h"
#include "common/json.h"
#include "platform/folder_probe.h"
#include "tasks/context.h"

namespace kestrava {

struct FolderCheck {
  std::string video_dir;  // a folder list text, read by the rule of the settings
};
inline auto body_shape(const FolderCheck*) { return fields(required("video_dir", &FolderCheck::video_dir)); }

// The state a folder check reports for one folder.
inline constexpr const char* kFolderOk = "ok";                  // a folder that can be listed
inline constexpr const char* kFolderNotFound = "not_found";     // nothing is there
inline constexpr const char* kFolderNotAFolder = "not_folder";  // a file, not a folder
inline constexpr const char* kFolderUnreadable = "unreadable";  // there, but it cannot be listed

// One folder's check: `probe` as probe_folder gave it, `entry_exists` whether anything at
// all is found at the path (which tells a file from nothing when the probe says absent).
// {"folder", "state": one of the kFolder… texts, "reason": the system's text or null}.
Json folder_check_entry(const std::string& folder, const FolderProbe& probe, bool entry_exists);

// GET /api/folder-suggestion: {"folder": text, "source": "listed" | "videos" | "none"}: the
// first listed folder that can be listed ("listed"); else the user's videos folder as the
// system names it ("videos"); else the empty text ("none"). Writes nothing.
Json get_folder_suggestion(const Context& ctx);

// POST /api/folders/check: {"folders": [folder_check_entry, …]} for the folders of the body's
// folder list text, in its order. Writes nothing.
Json check_folders(const Context& ctx, const FolderCheck& body);

}  // namespace kestrava
