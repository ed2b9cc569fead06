// What the reader has seen since its last real seek: the packets read, the keyframes past
// the one the seek landed on, and where each frame came out. Decoding on to a later target
// rests on it (where a seek would land, and which frame OpenCV would count where), and so
// does skipping frames in a run-up (a frame not decoded must still be counted).
#pragma once

#include <cstdint>
#include <vector>

namespace kestrava {

// A run-up to a frame far ahead may skip the frames no other refers to while their packets
// are this far below it: a frame in H.264 is followed in decoding order by at most 16 frames
// of lower rank (its deepest reordering), so the packet of the frame of rank r comes no
// earlier than r - 16; 20 leaves slack, and the target's frame and the one before it are
// always decoded.
inline constexpr std::int64_t kSkipMargin = 20;
// Whether a run-up of this many frames before the one to give is long enough to skip in.
inline bool run_up_may_skip(std::int64_t frames_ahead) { return frames_ahead > 2 * kSkipMargin; }
// The packets since the seek that may be skipped in a run-up to the frame at `last_place`.
inline std::int64_t skip_below(std::int64_t last_place) { return last_place + 1 - kSkipMargin; }

// A keyframe read after the one the seek landed on, and where its frame came out.
struct LaterKey {
  std::int64_t time;           // least of its times; the least int64 when it has none
  std::int64_t pts;
  bool idr;                    // an H.264 IDR picture: nothing after it refers to what came before
  std::int64_t position = -1;  // its frame's place in the frames since the seek; -1: not out yet
};

// A packet of the video stream as the ledger needs it.
struct PacketFacts {
  std::int64_t pts;
  std::int64_t dts;
  bool key;
  bool idr;  // read only for keyframes
};

class SeekLedger {
 public:
  // After a real seek: the next packet is the one it landed on, and nothing is known yet.
  void restart();

  // A packet read since the seek (not the empty one that flushes the decoder at the end).
  // Returns whether the decoder may skip it when it is a frame no other refers to: packets
  // numbered below `skip_below` may be (-1: none), and the ledger then counts by rank.
  bool note_packet(const PacketFacts& p, std::int64_t skip_below);

  // A frame came out with this time stamp. A frame's place is the count of frames before it,
  // or, once a packet was skipped, its rank by time among the packets read (which is the
  // decoder's count where it gives every frame in time order: checked on every frame until
  // the first skip, and the ranks must rise after it). Returns false when the count by rank
  // cannot be trusted.
  bool note_frame(std::int64_t pts);

  // Whether frames may be counted by rank: every packet so far has a time of its own.
  bool times_ok() const { return times_ok_; }
  // Whether a packet since the seek was sent with skipping on.
  bool skipped() const { return skipped_; }
  // The place of the last frame since the seek, plus one.
  std::int64_t outputs() const { return outputs_; }

  std::vector<LaterKey>& later_keys() { return later_keys_; }
  const std::vector<LaterKey>& later_keys() const { return later_keys_; }

 private:
  bool expect_landing_ = false;
  std::vector<LaterKey> later_keys_;
  std::int64_t outputs_ = 0;
  std::int64_t packets_ = 0;
  std::vector<std::int64_t> packet_times_;
  bool times_ok_ = true;
  bool skipped_ = false;
};

}  // namespace kestrava
