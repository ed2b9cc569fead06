// How the page's player asks for a video's stream: the file as it lies, or remuxed into
// fragmented MP4 from a time of the file on (for a container the browser refuses).
#pragma once

namespace kestrava {

struct StreamRequest {
  bool remux = false;  // ?remux=mp4
  double start = 0;    // ?start=S: seconds of the file's own time, 0 or more (remux only)
};

}  // namespace kestrava
