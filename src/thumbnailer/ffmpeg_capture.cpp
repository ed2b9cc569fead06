// The capture: the five frames of a set taken in OpenCV's order, each by decoding on where
// the planner shows that OpenCV's seek would give the same frame, and by its seek otherwise.
#include "thumbnailer/ffmpeg_capture.h"

#include "thumbnailer/capture_state.h"

namespace kestrava {

using namespace frame_rules;

namespace {

// The frame OpenCV's seek(index) and read() would give, by decoding on from the frames of
// the last seek. False when that cannot be shown to be the same: then seek for real.
bool read_on(CaptureState& s, std::int64_t index, cv::Mat& out) {
  const DecodeOnPlan plan = plan_decode_on({s.stream.clock(), s.stream.seeks_by_index(), s.anchored, s.frame_number,
                                            s.first_frame_number, s.anchor, s.ledger.later_keys(), index});
  if (plan.step == DecodeOnStep::Seek) return false;
  s.anchor = plan.anchor;
  auto& keys = s.ledger.later_keys();
  keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(plan.keys_passed));
  if (plan.step == DecodeOnStep::RepeatLast) {
    if (s.last.empty()) return false;
    s.last.copyTo(out);
    s.frame_number = plan.target + 1;
    s.picture_pts = s.last_pts;
    return true;
  }
  if (s.may_discard() && run_up_may_skip(plan.wanted - 1 - s.anchor.pos)) {
    s.frame_number = plan.target - 1;  // at most the stream's count, as OpenCV's own in its run-up
    if (!s.run_up_discarding(plan.wanted - 1)) return false;
    s.anchor.pos = plan.wanted - 1;
  }
  for (std::int64_t p = s.anchor.pos + 1; p < plan.wanted; ++p) {
    s.frame_number = s.anchor.n0 + (p - s.anchor.base) - 1;  // OpenCV's count before this grab
    if (!s.grab()) {
      s.anchored = false;
      return false;
    }
    s.anchor.pos = p;
  }
  s.frame_number = plan.target;
  s.picture_pts = index;
  s.read(out);
  return true;
}

}  // namespace

FfmpegCapture::FfmpegCapture(const std::string& path, ReadGuard guard)
    : s_(std::make_unique<CaptureState>(std::move(guard))) {
  if (!s_->open(path)) {
    // A stop asked for is no failure of the file.
    if (!s_->stream.stopped()) open_error_ = s_->stream.open_error().empty() ? "開けません" : s_->stream.open_error();
    s_.reset();
  }
}

const std::string& FfmpegCapture::open_error() const { return open_error_; }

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
    if (!read_on(*s_, positions[k], frames[k]) && !s_->discard_broken) {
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
