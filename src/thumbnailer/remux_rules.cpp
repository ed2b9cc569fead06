// Which codecs the remux passes (a rule of the decode side, where the remux runs).
#include "thumbnailer/remux_rules.h"

#include <array>

namespace kestrava {

bool remux_passes_video(std::string_view codec_name) {
  static constexpr std::array<std::string_view, 4> kPassed = {"h264", "hevc", "vp9", "av1"};
  for (std::string_view name : kPassed)
    if (codec_name == name) return true;
  return false;
}

RemuxAudio remux_audio_fate(std::string_view codec_name) {
  static constexpr std::array<std::string_view, 3> kKept = {"aac", "mp3", "opus"};
  for (std::string_view name : kKept)
    if (codec_name == name) return RemuxAudio::kept;
  return RemuxAudio::dropped;
}

}  // namespace kestrava
