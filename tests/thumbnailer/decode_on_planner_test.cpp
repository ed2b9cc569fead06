// The decode-on planner: when decoding on from the last seek gives OpenCV's frame for a
// target, and from where it counts; every doubt is a seek.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "thumbnailer/decode_on_planner.h"

namespace kestrava {
namespace {

using namespace frame_rules;

// 250 frames at 25 a second in a 1/12800 time base: frame f has time f * 512, and the
// leeway round OpenCV's seek time is 8 frames (4096).
constexpr std::int64_t kTick = 512;

DecodeOnQuestion anchored_question() {
  DecodeOnQuestion q;
  q.clock.nb_frames = 250;
  q.clock.start_time = 0;
  q.clock.file_duration = 10000000;
  q.clock.time_base = {1, 12800};
  q.clock.avg_frame_rate = {25, 1};
  q.seeks_by_index = true;
  q.anchored = true;
  q.first_frame_number = 0;
  // The seek's first frame was frame 10; frames since it were read up to place 5 (frame 15).
  q.anchor = {10, 0, 5};
  q.frame_number = 16;
  return q;
}

LaterKey idr_at(std::int64_t frame, std::int64_t position) { return {frame * kTick, frame * kTick, true, position}; }

TEST(DecodeOnPlanner, DecodesOnWithinTheGroupAndSeeksOnEveryDoubt) {
  struct Case {
    const char* what;
    std::function<void(DecodeOnQuestion&)> change;
    std::vector<LaterKey> keys;
    std::int64_t target;
    DecodeOnStep step;
    std::int64_t wanted = 0;
  };
  const auto same = [](DecodeOnQuestion&) {};
  const Case cases[] = {
      {"ahead in the group", same, {}, 30, DecodeOnStep::DecodeOn, 20},
      {"the frame last read", same, {}, 15, DecodeOnStep::RepeatLast, 5},
      {"a frame already passed", same, {}, 14, DecodeOnStep::Seek},
      {"the seek's first frame past the target", same, {}, 10, DecodeOnStep::Seek},
      {"beyond the count: the last frame", same, {}, 1000, DecodeOnStep::DecodeOn, 240},
      {"target 1 reads the first frame again", same, {}, 1, DecodeOnStep::Seek},
      {"not anchored", [](DecodeOnQuestion& q) { q.anchored = false; }, {}, 30, DecodeOnStep::Seek},
      {"a seek that depends on what was read", [](DecodeOnQuestion& q) { q.seeks_by_index = false; }, {}, 30,
       DecodeOnStep::Seek},
      {"no start time", [](DecodeOnQuestion& q) { q.clock.start_time = kNoTime; }, {}, 30, DecodeOnStep::Seek},
      {"count past the container's", [](DecodeOnQuestion& q) { q.frame_number = 251; }, {}, 30, DecodeOnStep::Seek},
      {"a file of one frame",
       [](DecodeOnQuestion& q) {
         q.clock.nb_frames = 1;
         q.frame_number = 1;
       },
       {}, 30, DecodeOnStep::Seek},
      {"no time base", [](DecodeOnQuestion& q) { q.clock.time_base = {0, 1}; }, {}, 30, DecodeOnStep::Seek},
      // The seek's time overflows to the least int64, and its leeway below it would wrap.
      {"a count near 2^63 from a broken header",
       [](DecodeOnQuestion& q) {
         q.clock.nb_frames = std::int64_t{1} << 62;
         q.frame_number = 0;
       },
       {}, std::int64_t{1} << 60, DecodeOnStep::Seek},
      // OpenCV's seek for target 130 aims at frame 114; keys up to frame 106 are landed on.
      {"a later key past the seek's time is not landed on", same, {idr_at(140, -1)}, 30, DecodeOnStep::DecodeOn, 20},
      {"a later key within the leeway", same, {idr_at(114, 4)}, 130, DecodeOnStep::Seek},
      {"a later key with no time", same, {{std::numeric_limits<std::int64_t>::min(), 0, true, 3}}, 30,
       DecodeOnStep::Seek},
  };
  for (const Case& c : cases) {
    DecodeOnQuestion q = anchored_question();
    c.change(q);
    q.later_keys = c.keys;
    q.target = c.target;
    const DecodeOnPlan plan = plan_decode_on(q);
    EXPECT_EQ(plan.step, c.step) << c.what;
    if (plan.step == DecodeOnStep::Seek || c.step == DecodeOnStep::Seek) continue;
    EXPECT_EQ(plan.wanted, c.wanted) << c.what;
    EXPECT_EQ(plan.keys_passed, 0u) << c.what;
    EXPECT_EQ(plan.target, std::min<std::int64_t>(c.target, 250)) << c.what;
  }
}

TEST(DecodeOnPlanner, PastALaterIdrPictureTheCountStartsFromIt) {
  DecodeOnQuestion q = anchored_question();
  q.anchor = {10, 0, 95};
  const std::vector<LaterKey> keys{idr_at(50, 40), idr_at(100, 90), idr_at(140, -1)};
  q.later_keys = keys;
  q.target = 130;  // the seek aims at frame 114 and would land on frame 100's IDR picture
  DecodeOnPlan plan = plan_decode_on(q);
  EXPECT_EQ(plan.step, DecodeOnStep::DecodeOn);
  EXPECT_EQ(plan.anchor.n0, 100);
  EXPECT_EQ(plan.anchor.base, 90);
  EXPECT_EQ(plan.anchor.pos, 95);
  EXPECT_EQ(plan.keys_passed, 2u);
  EXPECT_EQ(plan.wanted, 120);

  // The count from a file's first frame: with the first frame at frame 2's time, the IDR
  // picture at frame 100's time is OpenCV's frame 98.
  q.first_frame_number = 2;
  plan = plan_decode_on(q);
  EXPECT_EQ(plan.anchor.n0, 98);
  EXPECT_EQ(plan.wanted, 90 + 130 - 98);

  struct Doubt {
    const char* what;
    LaterKey key;
  };
  const Doubt doubts[] = {
      {"not an IDR picture (an open group)", {100 * kTick, 100 * kTick, false, 90}},
      {"its frame not out yet", idr_at(100, -1)},
      {"its frame not read yet", idr_at(100, 96)},
      {"a time of 0, which OpenCV takes for none", {0, 0, true, 90}},
  };
  for (const Doubt& d : doubts) {
    DecodeOnQuestion dq = anchored_question();
    dq.anchor = {10, 0, 95};
    const std::vector<LaterKey> one{d.key};
    dq.later_keys = one;
    dq.target = 130;
    EXPECT_EQ(plan_decode_on(dq).step, DecodeOnStep::Seek) << d.what;
  }
}

}  // namespace
}  // namespace kestrava
