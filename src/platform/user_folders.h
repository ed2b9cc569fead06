// The user's own well-known folders, as the system names them: where a new catalogue's first
// scan is offered to look when the stored folder list names nothing that is there.
#pragma once

#include <optional>
#include <string>

namespace kestrava {

// The user's videos folder as UTF-8 text, when the system names one that exists as a folder.
// POSIX: what `xdg-user-dir VIDEOS` prints (found on PATH) when that is an existing folder
// other than the home folder itself (which is what it prints for a name nobody configured),
// else $HOME/Videos when that is a folder. Windows: the Videos known folder. Never throws.
std::optional<std::string> user_videos_folder();

}  // namespace kestrava
