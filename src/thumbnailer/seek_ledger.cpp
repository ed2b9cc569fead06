// The ledger of packets and frames since a seek.
#include "thumbnailer/seek_ledger.h"

#include <algorithm>
#include <limits>

#include "thumbnailer/frame_index_rules.h"

namespace kestrava {

using frame_rules::kNoTime;

void SeekLedger::restart() {
  expect_landing_ = true;
  later_keys_.clear();
  outputs_ = 0;
  packets_ = 0;
  packet_times_.clear();
  times_ok_ = true;
  skipped_ = false;
}

bool SeekLedger::note_packet(const PacketFacts& p, std::int64_t skip_below) {
  ++packets_;
  // Ranks need a time on every packet, each its own: a repeated or missing one ends them.
  if (p.pts == kNoTime || std::find(packet_times_.begin(), packet_times_.end(), p.pts) != packet_times_.end()) {
    times_ok_ = false;
  } else if (times_ok_) {
    packet_times_.push_back(p.pts);
  }
  if (expect_landing_) {
    expect_landing_ = false;
  } else if (p.key) {
    // The least of its times, as a demuxer's index may hold either.
    std::int64_t t = std::numeric_limits<std::int64_t>::max();
    if (p.pts != kNoTime) t = std::min(t, p.pts);
    if (p.dts != kNoTime) t = std::min(t, p.dts);
    if (t == std::numeric_limits<std::int64_t>::max()) t = std::numeric_limits<std::int64_t>::min();
    later_keys_.push_back({t, p.pts, p.idr, -1});
  }
  const bool skip = skip_below >= 0 && packets_ - 1 < skip_below;
  skipped_ = skipped_ || skip;
  return skip;
}

bool SeekLedger::note_frame(std::int64_t pts) {
  bool trusted = true;
  std::int64_t place = outputs_;
  if (times_ok_ && pts != kNoTime) {
    const auto rank = static_cast<std::int64_t>(
        std::count_if(packet_times_.begin(), packet_times_.end(), [&](std::int64_t t) { return t < pts; }));
    if (!skipped_ && rank != outputs_) times_ok_ = false;
    if (skipped_) place = rank;
  } else {
    times_ok_ = false;
  }
  if (skipped_ && (!times_ok_ || place < outputs_)) trusted = false;
  outputs_ = place + 1;
  for (LaterKey& k : later_keys_) {
    if (k.position < 0 && k.pts != kNoTime && k.pts == pts) k.position = place;
  }
  return trusted;
}

}  // namespace kestrava
