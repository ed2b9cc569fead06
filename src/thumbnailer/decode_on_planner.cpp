// The decode-on planner: where OpenCV's seek would land, and which frame it would count where.
#include "thumbnailer/decode_on_planner.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kestrava {

using namespace frame_rules;

DecodeOnPlan plan_decode_on(const DecodeOnQuestion& q) {
  DecodeOnPlan seek;  // the answer whenever a condition fails
  const StreamClock& c = q.clock;
  if (!q.anchored || !q.seeks_by_index || c.start_time == kNoTime) return seek;
  // OpenCV's seek starts with a grab that gives nothing once the count has passed the
  // stream's frame count, leaving its frame numbers to chance.
  if (grab_refused(c, q.frame_number)) return seek;
  const std::int64_t total = frame_count(c);
  const std::int64_t target = std::min(q.target, total);
  // Its seek to frame 0 or 1 reads the first frame again (a seek to 0 counts from the read).
  if (total <= 1 || target <= 1) return seek;
  // Where OpenCV's first try lands: the last keyframe at or before its time, here the one
  // decoded from or a later one. Leeway covers a demuxer comparing decoding times, or times
  // shifted by its start offset: a keyframe within it of the time is left undecided.
  const std::int64_t time_stamp = seek_timestamp(c, seek_start(target, kFirstLead));
  const double tb = to_double(c.time_base);
  if (tb <= 0) return seek;
  const std::int64_t leeway = to_int64(8.0 / fps(c) / tb) + std::llabs(c.start_time);
  // A header claiming a count near 2^63 frames puts the time at the edge of int64: the
  // bounds are reckoned wrapping, and a bound that wrapped is a doubt like any other.
  const std::int64_t low = wrap_sub(time_stamp, leeway), high = wrap_add(time_stamp, leeway);
  if (leeway < 0 || high < time_stamp || low > time_stamp) return seek;
  std::size_t landing = q.later_keys.size();  // none: the keyframe decoded from
  for (std::size_t i = 0; i < q.later_keys.size(); ++i) {
    const LaterKey& k = q.later_keys[i];
    if (k.time == std::numeric_limits<std::int64_t>::min()) return seek;
    if (k.time <= low) {
      landing = i;
    } else if (k.time <= high) {
      return seek;
    }
  }
  CountAnchor anchor = q.anchor;
  std::size_t passed = 0;
  if (landing < q.later_keys.size()) {
    // Decoding on past an IDR picture gives what a seek to it gives: OpenCV's first frame
    // there is that picture, counted from its own time.
    const LaterKey& k = q.later_keys[landing];
    if (!k.idr || k.position < 0 || k.pts == 0 || k.position > anchor.pos) return seek;
    anchor.n0 = frame_since_first(c, k.pts, q.first_frame_number);
    anchor.base = k.position;
    passed = landing + 1;
  }
  // Its first try accepts the first frame after the seek only in this range.
  if (!first_try_accepts(anchor.n0, target)) return seek;
  const std::int64_t wanted = anchor.base + (target - anchor.n0);
  // A frame already passed cannot be read again without a seek.
  if (wanted < anchor.pos) return seek;
  return {wanted == anchor.pos ? DecodeOnStep::RepeatLast : DecodeOnStep::DecodeOn, target, anchor, passed, wanted};
}

}  // namespace kestrava
