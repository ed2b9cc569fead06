// Which codecs the remux passes, and the texts its reply's headers carry.
#include "thumbnailer/remux_rules.h"

#include <array>
#include <cmath>
#include <cstdio>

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

std::string seconds_text(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", std::round(seconds * 1000.0) / 1000.0);
  return text;
}

const char* remux_audio_word(RemuxAudio audio) {
  switch (audio) {
    case RemuxAudio::kept: return "kept";
    case RemuxAudio::dropped: return "dropped";
    case RemuxAudio::none: return "none";
  }
  return "none";
}

}  // namespace kestrava
