// GET "/": the page index.html from the frontend directory, unchanged.
#pragma once

#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

// index.html of ctx.places.frontend_dir; a missing page fails (answered 500).
Reply serve_index(const Context& ctx);

}  // namespace kestrava
