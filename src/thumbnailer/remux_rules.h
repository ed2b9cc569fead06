// The rules of the remux that need no FFmpeg: which codecs pass into the page's MP4.
#pragma once

#include <string>
#include <string_view>

#include "thumbnailer/remux.h"

namespace kestrava {

// The video codecs (FFmpeg's names) the remux copies: the ones browsers decode in MP4.
bool remux_passes_video(std::string_view codec_name);
// Audio browsers play in MP4 is kept; any other (AC-3, E-AC-3, DTS, MP2, PCM, ...) is
// dropped rather than failing the video.
RemuxAudio remux_audio_fate(std::string_view codec_name);

}  // namespace kestrava
