// The catalogue's version: a short text that changes whenever a commit has touched `videos`,
// so that a page holding an earlier listing can tell whether it is still current without
// reading the listing again.
#pragma once

#include <string>

namespace kestrava {

// Called by the unit of work after each successful commit; `touched_videos` says whether the
// commit inserted, changed or removed a video. Thread-safe.
void note_catalogue_commit(bool touched_videos);

// "{run}-{count}": `run` is drawn afresh at every start of the program (the file may have been
// changed by anything while it was not running), `count` counts the commits that touched
// `videos` since. Two equal versions mean the same `videos` rows, as far as this program knows.
std::string catalogue_version();

}  // namespace kestrava
