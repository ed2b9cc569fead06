// Reading a video's film strip: a few frames at evenly spaced times, each the first picture
// after a backward seek to the keyframe at or before its time, scaled to the strip's frame
// width and laid side by side in one row, encoded as one JPEG within kStripMaxBytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrava {

struct StripImage {
  bool read = false;        // false: no regular file, it did not open, no frame came, or stopped
  std::string open_error;   // why it could not be read; empty when it was, or when stopped
  std::vector<unsigned char> jpeg;
  int width = 0;            // frames x kStripFrameWidth
  int height = 0;
};

// What reads a strip: read_strip() in the program, another in tests.
using StripReader = std::function<StripImage(const std::string& path, int frames, const std::function<bool()>& stop)>;

// The strip of `frames` frames of the video at `path` (a regular file only, so that nothing
// blocks on a FIFO or device). A frame that does not come repeats the one before it (the
// first that came, for those before it); with none at all the file counts as unreadable.
// The decoder runs on the caller's thread: strips are made side by side, one per thread.
// Bounded by the read deadlines; gives up when `stop` answers true. The frames come through
// the decode side (video_decoding.h): throws VideoModuleMissing when it cannot be loaded.
StripImage read_strip(const std::string& path, int frames, const std::function<bool()>& stop);

}  // namespace kestrava
