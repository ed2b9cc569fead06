// The remux's FFmpeg side: the session that copies a file's packets into fragmented MP4. Part
// of the decode side; the program opens it through video_decoding.h (remux.h's open_remux).
#pragma once

#include "thumbnailer/remux.h"

namespace kestrava {

// As open_remux (remux.h), in the decode side.
RemuxOpening open_remux_session(const std::string& path, double start_seconds);

}  // namespace kestrava
