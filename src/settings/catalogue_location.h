// Where the catalogue lives: its full path for the start-up line and the settings dialog, and
// its folder opened in the file manager.
#pragma once

#include <string>

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

// The full absolute path of the catalogue file `db_file` (relative to the working directory),
// in the platform's normal form.
std::string catalogue_file_path(const std::string& db_file);
// The line that names it on standard output, right after the address line.
std::string catalogue_location_line(const std::string& db_file);

// GET /api/catalogue-location: {"path": full path of app.db, "folder": the folder holding it}.
Json get_catalogue_location(const Context& ctx);
// POST /api/open-catalogue-folder: the file manager shows the catalogue file in its folder;
// {"status": "success"}, or {"error": …} when the file manager could not be started.
Json open_catalogue_folder(const Context& ctx);

}  // namespace kestrava
