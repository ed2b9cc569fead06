// Whether the frame OpenCV's seek(target) and read() would give can be had by decoding on
// from the frames of the last real seek, and from where. OpenCV's seek lands on the last
// keyframe at or before its time; where that is the keyframe decoded from, or a later IDR
// picture already passed, the seek would feed the decoder the same packets again, so the
// frames and their counts are the ones decoding on gives. Anything less certain is a seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "thumbnailer/frame_index_rules.h"
#include "thumbnailer/seek_ledger.h"

namespace kestrava {

// How OpenCV's count maps onto the frames since the last real seek: `n0` is the frame number
// OpenCV gives its first frame after the seek it would make, `base` that frame's place among
// the frames since ours, and `pos` the place of the last frame read.
struct CountAnchor {
  std::int64_t n0 = 0;
  std::int64_t base = 0;
  std::int64_t pos = -1;
};

struct DecodeOnQuestion {
  frame_rules::StreamClock clock;
  bool seeks_by_index = false;  // the demuxer's seek does not depend on what was read before
  bool anchored = false;        // a real seek was made and every grab since gave a frame
  std::int64_t frame_number = 0;        // OpenCV's count now
  std::int64_t first_frame_number = 0;  // the number of the file's first frame
  CountAnchor anchor;
  std::span<const LaterKey> later_keys;
  std::int64_t target = 0;  // the index asked for
};

enum class DecodeOnStep {
  Seek,        // decoding on cannot be shown to give OpenCV's frame
  RepeatLast,  // OpenCV's frame is the last one read
  DecodeOn,    // decode on until the frame at `wanted`, then read it
};

struct DecodeOnPlan {
  DecodeOnStep step = DecodeOnStep::Seek;
  std::int64_t target = 0;       // the index as OpenCV's seek takes it (at most the frame count)
  CountAnchor anchor;            // the count's origin from here on
  std::size_t keys_passed = 0;   // later keys now behind the origin, to be dropped
  std::int64_t wanted = 0;       // where OpenCV's frame lies among the frames since the seek
};

DecodeOnPlan plan_decode_on(const DecodeOnQuestion& q);

}  // namespace kestrava
