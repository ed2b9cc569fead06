// The ledger of packets and frames since a seek: which keyframes count as later ones, where
// each frame comes out, and when the count by rank (used once frames are skipped) breaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "thumbnailer/frame_index_rules.h"
#include "thumbnailer/seek_ledger.h"

namespace kestrava {
namespace {

using frame_rules::kNoTime;

PacketFacts packet(std::int64_t pts, bool key = false, bool idr = false) { return {pts, pts, key, idr}; }

TEST(SeekLedger, KeyframesAfterTheLandingOneAreNotedWithTheirLeastTime) {
  SeekLedger ledger;
  ledger.restart();
  ledger.note_packet(packet(0, true, true), -1);  // where the seek landed: not a later key
  ledger.note_packet(packet(512), -1);
  ledger.note_packet({5120, 4608, true, true}, -1);     // decoding time below its own
  ledger.note_packet({kNoTime, 6144, true, false}, -1);  // no pts: its decoding time
  ledger.note_packet({kNoTime, kNoTime, true, false}, -1);
  const std::vector<LaterKey>& keys = ledger.later_keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].time, 4608);
  EXPECT_TRUE(keys[0].idr);
  EXPECT_EQ(keys[1].time, 6144);
  EXPECT_FALSE(keys[1].idr);
  EXPECT_EQ(keys[2].time, std::numeric_limits<std::int64_t>::min());

  // A new seek forgets them, and its own landing packet is again not a later key.
  ledger.restart();
  ledger.note_packet(packet(5120, true, true), -1);
  EXPECT_TRUE(ledger.later_keys().empty());
  EXPECT_EQ(ledger.outputs(), 0);
}

TEST(SeekLedger, FramesAreCountedInOrderAndLaterKeysFindTheirPlace) {
  SeekLedger ledger;
  ledger.restart();
  // I P B B, then a later keyframe: decoding order 0 3 1 2 4, frames out in time order.
  for (std::int64_t pts : {0, 3, 1, 2}) ledger.note_packet(packet(pts, pts == 0), -1);
  ledger.note_packet(packet(4, true, true), -1);
  for (std::int64_t pts : {0, 1, 2, 3, 4}) EXPECT_TRUE(ledger.note_frame(pts)) << pts;
  EXPECT_EQ(ledger.outputs(), 5);
  EXPECT_TRUE(ledger.times_ok());
  EXPECT_FALSE(ledger.skipped());
  ASSERT_EQ(ledger.later_keys().size(), 1u);
  EXPECT_EQ(ledger.later_keys()[0].position, 4);
}

TEST(SeekLedger, RanksStopCountingWhenTimesAreMissingRepeatedOrOutOfOrder) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> packets, frames;
  };
  const Case cases[] = {
      {"a packet without a time", {0, kNoTime, 2}, {0}},
      {"a repeated time", {0, 1, 1}, {0}},
      {"a frame without a time", {0, 1}, {0, kNoTime}},
      {"a frame whose rank is not its count", {0, 1, 2}, {0, 2}},
  };
  for (const Case& c : cases) {
    SeekLedger ledger;
    ledger.restart();
    for (std::int64_t pts : c.packets) ledger.note_packet(packet(pts), -1);
    // With nothing skipped the decoder's own count holds, so the frames are still trusted.
    for (std::int64_t pts : c.frames) EXPECT_TRUE(ledger.note_frame(pts)) << c.what;
    EXPECT_FALSE(ledger.times_ok()) << c.what;
    EXPECT_EQ(ledger.outputs(), static_cast<std::int64_t>(c.frames.size())) << c.what;
  }
}

TEST(SeekLedger, SkippedFramesAreCountedByRank) {
  SeekLedger ledger;
  ledger.restart();
  // Packets below 3 may be skipped: the decoder drops the non-reference frames 1 and 2.
  std::vector<bool> skip;
  for (std::int64_t pts : {0, 4, 1, 2, 3, 5}) skip.push_back(ledger.note_packet(packet(pts, pts == 0), 3));
  EXPECT_EQ(skip, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_TRUE(ledger.skipped());
  EXPECT_TRUE(ledger.note_frame(0));
  EXPECT_EQ(ledger.outputs(), 1);
  EXPECT_TRUE(ledger.note_frame(3));  // rank 3: frames 1 and 2 are counted though not decoded
  EXPECT_EQ(ledger.outputs(), 4);
  EXPECT_TRUE(ledger.note_frame(4));
  EXPECT_EQ(ledger.outputs(), 5);
}

TEST(SeekLedger, AfterASkipACountThatCannotBeTrustedIsSaidSo) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> packets, frames;
  };
  const Case cases[] = {
      {"ranks going back", {0, 1, 2, 3}, {0, 3, 2}},
      {"a frame without a time", {0, 1, 2}, {0, kNoTime}},
      {"a packet without a time", {0, kNoTime, 2}, {0}},
  };
  for (const Case& c : cases) {
    SeekLedger ledger;
    ledger.restart();
    for (std::int64_t pts : c.packets) ledger.note_packet(packet(pts), 2);
    bool trusted = true;
    for (std::int64_t pts : c.frames) trusted = ledger.note_frame(pts) && trusted;
    EXPECT_FALSE(trusted) << c.what;
  }
}

TEST(SeekLedger, RunUpsSkipOnlyFarFromTheTarget) {
  EXPECT_FALSE(run_up_may_skip(2 * kSkipMargin));
  EXPECT_TRUE(run_up_may_skip(2 * kSkipMargin + 1));
  // The 20 packets before the one of the last frame of the run-up are decoded whole.
  EXPECT_EQ(skip_below(100), 81);
}

}  // namespace
}  // namespace kestrava
