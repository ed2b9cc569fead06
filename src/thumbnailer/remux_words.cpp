// The remux as the program reaches it: its opening through the decode side, and the texts its
// reply's headers carry.
#include <cmath>
#include <cstdio>

#include "thumbnailer/remux.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {

RemuxOpening open_remux(const std::string& path, double start_seconds) {
  try {
    return video_decoding().open_remux(path, start_seconds);
  } catch (const VideoModuleMissing& e) {
    return {nullptr, {false, e.what()}};  // told as a file that cannot be remuxed, never a 500
  }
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
