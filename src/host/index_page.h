// GET "/": the page index.html from the frontend directory, unchanged.
#pragma once

#include "common/reply.h"

namespace kestrava {

Reply serve_index();
void set_frontend_dir(std::string dir);

}  // namespace kestrava
