// OpenCV's grab, read and seek over the FFmpeg stream, with the bookkeeping that lets a
// later target be reached by decoding on and a long run-up skip frames no other refers to.
#include "thumbnailer/capture_state.h"

#include <algorithm>

namespace kestrava {

using namespace frame_rules;

bool CaptureState::open(const std::string& path) {
  if (!stream.open(path)) return false;
  converter.emplace(stream.width(), stream.height(), stream.rotation_angle());
  return converter->ready() || stream.fail_open_for_memory();
}

bool CaptureState::grab() {
  if (grab_refused(stream.clock(), frame_number)) return false;
  const bool valid = stream.decode_next(picture_pts, on_packet);
  if (valid) {
    ++frame_number;
    if (!ledger.note_frame(stream.picture().pts)) discard_broken = true;
    if (first_frame_number < 0) first_frame_number = frame_number_at(stream.clock(), picture_pts);
  }
  return valid;
}

bool CaptureState::retrieve(cv::Mat& out) {
  return converter->convert(stream.picture(), stream.decoder(), stream.parameters(), out);
}

bool CaptureState::may_discard() const {
  return allow_discard && ledger.times_ok() && !discard_broken && stream.is_h264() && stream.seeks_by_index();
}

bool CaptureState::run_up_discarding(std::int64_t last_place) {
  discard_below = skip_below(last_place);
  bool ok = true;
  while (ledger.outputs() - 1 < last_place) {
    if (!grab() || discard_broken) {
      ok = false;
      break;
    }
  }
  discard_below = -1;
  stream.stop_skipping();
  if (!ok || ledger.outputs() - 1 != last_place) discard_broken = true;
  return !discard_broken;
}

void CaptureState::seek_file(std::int64_t time_stamp) {
  stream.seek_file(time_stamp);
  ledger.restart();
}

void CaptureState::seek(std::int64_t index) {
  seek_to(index);
  // OpenCV's set() leaves the index it was given where a frame's time would be.
  picture_pts = index;
}

// OpenCV's seek, step by step: aim `lead` frames before the target, take the first frame
// after the seek for its number, retry further back where that number is past the target,
// then grab forward to the frame before it. What the steps leave is noted as the anchor:
// the count's origin among the frames since this seek, for decoding on later.
void CaptureState::seek_to(std::int64_t target) {
  target = std::min(target, total_frames());
  int lead = kFirstLead;
  anchored = false;
  // The first frame's number is known from a first grab, before any seek.
  if (first_frame_number < 0 && total_frames() > 1) grab();
  const bool can_anchor = total_frames() > 1;
  for (;;) {
    const std::int64_t start = seek_start(target, lead);
    const std::int64_t time_stamp = seek_timestamp(stream.clock(), start);
    if (total_frames() > 1) seek_file(time_stamp);
    stream.flush_decoder();
    if (target > 0) {
      const bool first = grab();
      const std::int64_t number = frame_since_first(stream.clock(), picture_pts, first_frame_number);
      if (target > 1) {
        frame_number = number;
        if (!first_try_accepts(number, target)) {
          if (!may_retry(start, lead)) break;
          lead = next_lead(lead);
          continue;
        }
        bool all = first;
        if (first && may_discard() && run_up_may_skip(target - 1 - number)) {
          if (!run_up_discarding(target - 1 - number)) return;
          frame_number = target - 1;
        }
        while (frame_number < target - 1) {
          if (!grab()) {
            all = false;
            break;
          }
        }
        ++frame_number;
        set_anchor(can_anchor && all, number, target - 1 - number);
        break;
      }
      // Target 1: the first frame after the seek is taken as frame 0, whatever its number.
      frame_number = 1;
      set_anchor(can_anchor && first, number, 0);
      break;
    }
    frame_number = 0;
    // The first frame after the seek comes with the read.
    set_anchor(can_anchor, 0, -1);
    n0_from_read = true;
    break;
  }
}

void CaptureState::set_anchor(bool ok, std::int64_t first_number, std::int64_t position) {
  anchored = ok;
  last.release();
  anchor = {first_number, 0, position};
  n0_from_read = false;
}

bool CaptureState::read(cv::Mat& out) {
  out.release();
  const bool got = grab();
  if (n0_from_read) {
    anchor.n0 = frame_since_first(stream.clock(), picture_pts, first_frame_number);
    n0_from_read = false;
  }
  // After skipping, the frame read must be the next one by rank, or the count is off.
  if (got && ledger.skipped() && ledger.outputs() - 1 != anchor.pos + 1) discard_broken = true;
  const bool ok = got && !discard_broken && retrieve(out);
  if (anchored) {
    ++anchor.pos;
    if (ok) {
      last = out;
      last_pts = picture_pts;
    } else {
      anchored = false;
    }
  }
  if (!ok) out.release();
  return ok;
}

}  // namespace kestrava
