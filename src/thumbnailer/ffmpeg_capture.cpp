// The capture: OpenCV's frame counting and seek over the FFmpeg stream, with decoding on to
// a target where the planner shows that a seek would give the same frame.
#include "thumbnailer/ffmpeg_capture.h"

#include <algorithm>
#include <optional>

#include "thumbnailer/bgr_converter.h"
#include "thumbnailer/decode_on_planner.h"
#include "thumbnailer/ffmpeg_stream.h"
#include "thumbnailer/seek_ledger.h"

namespace kestrava {

using namespace frame_rules;

struct FfmpegCapture::State {
  explicit State(ReadGuard guard) : stream(std::move(guard)) {}

  FfmpegStream stream;
  std::optional<BgrConverter> converter;  // made once the stream is open
  SeekLedger ledger;
  // Every packet read goes through the ledger, which says whether it may be skipped.
  const FfmpegStream::PacketHook on_packet = [this](const PacketFacts& p) {
    return ledger.note_packet(p, discard_below);
  };

  // OpenCV's count: the time of the picture in hand (or the index a seek was given), the
  // number of the file's first frame, and the frame number of the next grab.
  std::int64_t picture_pts = kNoTime;
  std::int64_t first_frame_number = -1;
  std::int64_t frame_number = 0;

  // Decoding on: what is known since the last real seek.
  bool anchored = false;      // a real seek was made and every grab since came
  CountAnchor anchor;
  bool n0_from_read = false;  // a seek to frame 0: the read gives the first frame's number
  cv::Mat last;               // the last frame read
  std::int64_t last_pts = kNoTime;

  // Skipping frames no other frame refers to during a run-up (see SeekLedger).
  bool allow_discard = true;        // false for the rest of the file once the count failed
  std::int64_t discard_below = -1;  // packets since the seek below this may be skipped
  bool discard_broken = false;      // the count by rank went wrong: seek again, no skipping

  bool open(const std::string& path) {
    if (!stream.open(path)) return false;
    converter.emplace(stream.width(), stream.height(), stream.rotation_angle());
    return converter->ready();
  }

  std::int64_t total_frames() const { return frame_rules::frame_count(stream.clock()); }

  // OpenCV's grab: the next frame, counted.
  bool grab() {
    if (grab_refused(stream.clock(), frame_number)) return false;
    const bool valid = stream.decode_next(picture_pts, on_packet);
    if (valid) {
      ++frame_number;
      if (!ledger.note_frame(stream.picture().pts)) discard_broken = true;
      if (first_frame_number < 0) first_frame_number = frame_number_at(stream.clock(), picture_pts);
    }
    return valid;
  }

  bool retrieve(cv::Mat& out) {
    return converter->convert(stream.picture(), stream.decoder(), stream.parameters(), out);
  }

  bool may_discard() const {
    return allow_discard && ledger.times_ok() && !discard_broken && stream.is_h264() && stream.seeks_by_index();
  }

  // Grabs until the frame at `last_place` since the seek has come, skipping non-reference
  // frames while the packets are far enough behind it. False (and discard_broken) when the
  // count cannot be trusted.
  bool run_up_discarding(std::int64_t last_place) {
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

  void seek_file(std::int64_t time_stamp) {
    stream.seek_file(time_stamp);
    ledger.restart();
  }

  // OpenCV's seek to a frame index.
  void seek(std::int64_t index) {
    seek_to(index);
    // OpenCV's set() leaves the index it was given where a frame's time would be.
    picture_pts = index;
  }

  void seek_to(std::int64_t target) {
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

  void set_anchor(bool ok, std::int64_t first_number, std::int64_t position) {
    anchored = ok;
    last.release();
    anchor = {first_number, 0, position};
    n0_from_read = false;
  }

  bool read(cv::Mat& out) {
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

  // The frame OpenCV's seek(index) and read() would give, by decoding on from the frames of
  // the last seek. False when that cannot be shown to be the same: then seek for real.
  bool read_on(std::int64_t index, cv::Mat& out) {
    const DecodeOnPlan plan = plan_decode_on({stream.clock(), stream.seeks_by_index(), anchored, frame_number,
                                              first_frame_number, anchor, ledger.later_keys(), index});
    if (plan.step == DecodeOnStep::Seek) return false;
    anchor = plan.anchor;
    auto& keys = ledger.later_keys();
    keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(plan.keys_passed));
    if (plan.step == DecodeOnStep::RepeatLast) {
      if (last.empty()) return false;
      last.copyTo(out);
      frame_number = plan.target + 1;
      picture_pts = last_pts;
      return true;
    }
    if (may_discard() && run_up_may_skip(plan.wanted - 1 - anchor.pos)) {
      frame_number = plan.target - 1;  // at most the stream's count, as OpenCV's own in its run-up
      if (!run_up_discarding(plan.wanted - 1)) return false;
      anchor.pos = plan.wanted - 1;
    }
    for (std::int64_t p = anchor.pos + 1; p < plan.wanted; ++p) {
      frame_number = anchor.n0 + (p - anchor.base) - 1;  // OpenCV's count before this grab
      if (!grab()) {
        anchored = false;
        return false;
      }
      anchor.pos = p;
    }
    frame_number = plan.target;
    picture_pts = index;
    read(out);
    return true;
  }
};

FfmpegCapture::FfmpegCapture(const std::string& path, ReadGuard guard)
    : s_(std::make_unique<State>(std::move(guard))) {
  if (!s_->open(path)) s_.reset();
}

FfmpegCapture::~FfmpegCapture() = default;

bool FfmpegCapture::is_open() const { return s_ != nullptr; }

double FfmpegCapture::frame_count() const { return s_ ? static_cast<double>(s_->total_frames()) : 0; }

double FfmpegCapture::fps() const { return s_ ? frame_rules::fps(s_->stream.clock()) : 0; }

bool FfmpegCapture::interrupted() const { return s_ && (s_->stream.stopped() || s_->stream.timed_out()); }

MediaInfo FfmpegCapture::media() const {
  MediaInfo m;
  if (!s_) return m;
  const BgrConverter& c = *s_->converter;
  const bool turned = c.rotation_angle() % 180 != 0;
  m.width = turned ? c.height() : c.width();
  m.height = turned ? c.width() : c.height();
  m.fps = frame_rules::fps(s_->stream.clock());
  m.codec = s_->stream.codec_name();
  m.bit_rate = s_->stream.bit_rate();
  return m;
}

void FfmpegCapture::seek(std::int64_t index) {
  if (s_) s_->seek(index);
}

bool FfmpegCapture::read(cv::Mat& frame) {
  if (!s_) {
    frame.release();
    return false;
  }
  return s_->read(frame);
}

std::array<cv::Mat, 5> FfmpegCapture::frames_at(const FramePositions& positions) {
  std::array<cv::Mat, 5> frames;
  if (!s_) return frames;
  // In OpenCV's order: where its seek starts depends on the count the read before left.
  for (int k = 0; k < 5; ++k) {
    if (s_->stream.timed_out() || s_->stream.stop_asked()) break;
    const std::int64_t count_before = s_->frame_number, time_before = s_->picture_pts;
    if (!s_->read_on(positions[k], frames[k]) && !s_->discard_broken) {
      s_->seek(positions[k]);
      if (!s_->discard_broken) s_->read(frames[k]);
    }
    if (s_->discard_broken) {
      // The count by rank failed: as OpenCV does it, from the state it had, without skipping.
      s_->allow_discard = false;
      s_->discard_broken = false;
      s_->frame_number = count_before;
      s_->picture_pts = time_before;
      s_->seek(positions[k]);
      s_->read(frames[k]);
    }
  }
  return frames;
}

}  // namespace kestrava
