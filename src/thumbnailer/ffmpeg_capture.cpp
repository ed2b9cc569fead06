// The FFmpeg capture: OpenCV's frame-index rules over libavformat/libavcodec/libswscale,
// with decoding on to a target in the same group of pictures instead of seeking back.
#include "thumbnailer/ffmpeg_capture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kestrava {
namespace {

constexpr double kEpsZero = 0.000025;
// Packets this close below a frame to be given are decoded whole (16 and some slack).
constexpr std::int64_t kSkipMargin = 20;

// Arithmetic as the compiled OpenCV code does it on x86: integer sums wrap, and a double
// out of range converts to the smallest int64.
std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t to_int64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

double r2d(AVRational r) { return r.num == 0 || r.den == 0 ? 0. : static_cast<double>(r.num) / r.den; }

// Demuxers whose backward seek is a search of an index built from the file's header or its
// own index (mp4/mov, Matroska with cues, AVI), so that where a seek lands does not depend on
// what was read before it.
bool seeks_by_index(const AVInputFormat* f) {
  if (!f || !f->name) return false;
  const std::string name = f->name;
  return name == "mov,mp4,m4a,3gp,3g2,mj2" || name == "matroska,webm" || name == "avi";
}

void quiet_ffmpeg_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int decoder_threads() {
  // OpenCV gives the decoder one thread per online processor.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

// An open's failure in the user's words where its cause is a common one, FFmpeg's text
// otherwise.
std::string open_failure_text(int err) {
  if (err == AVERROR(ENOENT)) return "見つかりません";
  if (err == AVERROR(EACCES) || err == AVERROR(EPERM)) return "アクセスが拒否されました";
  if (err == AVERROR_INVALIDDATA) return "動画として読めない内容です";
  if (err == AVERROR_DECODER_NOT_FOUND) return "この形式の映像を読めません";
  if (err == AVERROR(ENOMEM)) return "メモリが足りません";
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

}  // namespace

struct FfmpegCapture::State {
  ReadGuard guard;
  // The interrupt callback's view: a deadline when armed, the stop test always.
  bool armed = false;
  bool timed_out = false;
  bool stopped = false;
  std::chrono::steady_clock::time_point deadline;
  std::string open_error;  // why open() failed

  AVFormatContext* ic = nullptr;
  AVCodecContext* context = nullptr;
  AVStream* video_st = nullptr;
  int video_stream = -1;
  AVFrame* picture = nullptr;
  AVFrame* rgb_picture = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* img_convert_ctx = nullptr;
  std::int64_t picture_pts = AV_NOPTS_VALUE;
  std::int64_t first_frame_number = -1;
  std::int64_t frame_number = 0;
  int frame_width = 0, frame_height = 0;
  std::uint8_t* frame_data = nullptr;
  int frame_step = 0;
  int rotation_angle = 0;

  // Decoding on: what is known since the last real seek.
  bool anchored = false;        // a real seek was made and every grab since came
  bool expect_landing = false;  // the next video packet is where the seek landed
  // A keyframe read after the one the seek landed on, and where its frame came out.
  struct LaterKey {
    std::int64_t time;           // least of its times; the least int64 when it has none
    std::int64_t pts;
    bool idr;                    // an H.264 IDR picture: nothing after it refers to what came before
    std::int64_t position = -1;  // its frame's place in the frames since the seek; -1: not out yet
  };
  std::vector<LaterKey> later_keys;
  std::int64_t outputs = 0;     // place of the last frame since the last real seek, plus one

  // Skipping frames no other frame refers to (H.264 non-reference pictures) during a
  // run-up: OpenCV counts the frames the decoder gives, so a skipped frame must still be
  // counted. A frame's place is then its rank by time among the packets read since the seek,
  // which is the decoder's count where it gives every frame in time order; that is checked on
  // every frame until the first skip, and the ranks must rise after it.
  bool allow_discard = true;            // false for the rest of the file once the count failed
  std::int64_t discard_below = -1;      // packets since the seek below this may be skipped
  std::int64_t video_packets = 0;       // packets since the seek
  std::vector<std::int64_t> packet_times;  // their times
  bool times_ok = true;                 // every packet has a time of its own
  bool discarded = false;               // a packet since the seek was sent with skipping on
  bool discard_broken = false;          // the count by rank went wrong: seek again, no skipping
  // OpenCV's count: the frame number of its first frame after the seek (n0) and where that
  // frame lies in the frames since our seek (base); pos is the place of the last frame read.
  std::int64_t n0 = 0;
  std::int64_t base = 0;
  std::int64_t pos = -1;
  cv::Mat last;                 // the last frame read
  std::int64_t last_pts = AV_NOPTS_VALUE;

  static int interrupt_cb(void* opaque) {
    auto* s = static_cast<State*>(opaque);
    if (s->guard.stop && s->guard.stop()) {
      s->stopped = true;
      return 1;
    }
    if (!s->armed) return 0;
    if (std::chrono::steady_clock::now() > s->deadline) {
      s->timed_out = true;
      return 1;
    }
    return 0;
  }
  bool stop_asked() {
    if (guard.stop && guard.stop()) stopped = true;
    return stopped;
  }
  void arm(std::chrono::milliseconds ms) {
    deadline = std::chrono::steady_clock::now() + ms;
    armed = true;
  }

  ~State() {
    if (img_convert_ctx) sws_freeContext(img_convert_ctx);
    av_frame_free(&picture);
    av_frame_free(&rgb_picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (ic) avformat_close_input(&ic);
  }

  bool open(const std::string& path) {
    quiet_ffmpeg_log();
    ic = avformat_alloc_context();
    if (!ic) return failed(AVERROR(ENOMEM));
    ic->interrupt_callback.callback = &State::interrupt_cb;
    ic->interrupt_callback.opaque = this;
    arm(guard.open_timeout);
    const bool ok = open_streams(path);
    armed = false;
    return ok;
  }

  // Why the open failed, in words for the activity log.
  bool failed(std::string why) {
    open_error = timed_out ? "応答がありません" : std::move(why);
    return false;
  }
  bool failed(int err) { return failed(open_failure_text(err)); }

  bool open_streams(const std::string& path) {
    AVDictionary* dict = nullptr;
    av_dict_set(&dict, "rtsp_flags", "prefer_tcp", 0);
    int err = avformat_open_input(&ic, path.c_str(), nullptr, &dict);
    av_dict_free(&dict);
    if (err < 0) return failed(err);  // ic is freed by a failed open
    if ((err = avformat_find_stream_info(ic, nullptr)) < 0) return failed(err);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVCodecParameters* par = ic->streams[i]->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      // The first video stream only: OpenCV gives up when its decoder is missing.
      const int enc_width = par->width, enc_height = par->height;
      const AVCodec* codec = avcodec_find_decoder(par->codec_id);
      if (!codec) return failed(std::string("この形式の映像を読めません (") + avcodec_get_name(par->codec_id) + ")");
      context = avcodec_alloc_context3(codec);
      if (!context) return failed(AVERROR(ENOMEM));
      context->thread_count = decoder_threads();
      avcodec_parameters_to_context(context, par);
      if ((err = avcodec_open2(context, codec, nullptr)) < 0) return failed(err);
      if (enc_width && context->width != enc_width) context->width = enc_width;
      if (enc_height && context->height != enc_height) context->height = enc_height;
      video_stream = static_cast<int>(i);
      video_st = ic->streams[i];
      picture = av_frame_alloc();
      rgb_picture = av_frame_alloc();
      packet = av_packet_alloc();
      if (!picture || !rgb_picture || !packet) return failed(AVERROR(ENOMEM));
      frame_width = context->width;
      frame_height = context->height;
      const std::uint8_t* matrix = av_stream_get_side_data(video_st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
      if (matrix) {
        rotation_angle = cvRound(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
        if (rotation_angle < 0) rotation_angle += 360;
      }
      return true;
    }
    return failed("映像がありません");
  }

  double duration_sec() const {
    double sec = static_cast<double>(ic->duration) / AV_TIME_BASE;
    if (sec < kEpsZero) sec = static_cast<double>(video_st->duration) * r2d(video_st->time_base);
    return sec;
  }
  double fps() const {
    double f = r2d(video_st->avg_frame_rate);
    if (f < kEpsZero) f = 1.0 / r2d(video_st->time_base);
    return f;
  }
  std::int64_t total_frames() const {
    std::int64_t nbf = video_st->nb_frames;
    if (nbf == 0) nbf = to_int64(std::floor(duration_sec() * fps() + 0.5));
    return nbf;
  }
  double dts_to_sec(std::int64_t dts) const {
    return static_cast<double>(wrap_sub(dts, video_st->start_time)) * r2d(video_st->time_base);
  }
  std::int64_t dts_to_frame_number(std::int64_t dts) const { return to_int64(fps() * dts_to_sec(dts) + 0.5); }

  // Notes the keyframes read after the one a seek landed on.
  void note_video_packet(const AVPacket* p) {
    if (p->data == nullptr) return;
    ++video_packets;
    if (p->pts == AV_NOPTS_VALUE || std::find(packet_times.begin(), packet_times.end(), p->pts) != packet_times.end()) {
      times_ok = false;
    } else if (times_ok) {
      packet_times.push_back(p->pts);
    }
    if (expect_landing) {
      expect_landing = false;
      return;
    }
    if (!(p->flags & AV_PKT_FLAG_KEY)) return;
    std::int64_t t = std::numeric_limits<std::int64_t>::max();
    if (p->pts != AV_NOPTS_VALUE) t = std::min(t, p->pts);
    if (p->dts != AV_NOPTS_VALUE) t = std::min(t, p->dts);
    if (t == std::numeric_limits<std::int64_t>::max()) t = std::numeric_limits<std::int64_t>::min();
    later_keys.push_back({t, p->pts, is_h264_idr(p), -1});
  }

  // Whether the packet holds an IDR slice (NAL type 5), in length-prefixed or start-code form.
  bool is_h264_idr(const AVPacket* p) const {
    const AVCodecParameters* par = video_st->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264 || !p->data) return false;
    const std::uint8_t* d = p->data;
    const int n = p->size;
    if (par->extradata_size >= 7 && par->extradata[0] == 1) {
      const int len_size = (par->extradata[4] & 3) + 1;
      for (int off = 0; off + len_size < n;) {
        std::uint32_t len = 0;
        for (int i = 0; i < len_size; ++i) len = (len << 8) | d[off + i];
        if ((d[off + len_size] & 0x1f) == 5) return true;
        if (len == 0 || len > static_cast<std::uint32_t>(n - off - len_size)) break;
        off += len_size + static_cast<int>(len);
      }
      return false;
    }
    for (int i = 0; i + 3 < n; ++i) {
      if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (d[i + 3] & 0x1f) == 5) return true;
    }
    return false;
  }

  // Marks where the frame of a later keyframe came out.
  void note_output() {
    std::int64_t place = outputs;
    if (times_ok && picture->pts != AV_NOPTS_VALUE) {
      const auto rank = static_cast<std::int64_t>(
          std::count_if(packet_times.begin(), packet_times.end(), [&](std::int64_t t) { return t < picture->pts; }));
      if (!discarded && rank != outputs) times_ok = false;
      if (discarded) place = rank;
    } else {
      times_ok = false;
    }
    if (discarded && (!times_ok || place < outputs)) discard_broken = true;
    outputs = place + 1;
    for (LaterKey& k : later_keys) {
      if (k.position < 0 && k.pts != AV_NOPTS_VALUE && k.pts == picture->pts) k.position = place;
    }
  }

  bool may_discard() const {
    return allow_discard && times_ok && !discard_broken && video_st->codecpar->codec_id == AV_CODEC_ID_H264 &&
           seeks_by_index(ic->iformat);
  }

  // Grabs until the frame at `last_place` since the seek has come, skipping non-reference
  // frames while the packets are far enough behind it: at most 16 frames (H.264's deepest
  // reordering) of lower rank follow a frame in decoding order, so the packet of the frame
  // of rank r comes no earlier than r - 16, and the target's and the one before it are
  // never skipped.
  // False (and discard_broken) when the count cannot be trusted.
  bool run_up_discarding(std::int64_t last_place) {
    discard_below = last_place + 1 - kSkipMargin;
    bool ok = true;
    while (outputs - 1 < last_place) {
      if (!grab() || discard_broken) {
        ok = false;
        break;
      }
    }
    discard_below = -1;
    context->skip_frame = AVDISCARD_DEFAULT;
    if (!ok || outputs - 1 != last_place) discard_broken = true;
    return !discard_broken;
  }

  bool grab() {
    bool valid = false;
    int count_errs = 0;
    const int max_number_of_attempts = 1 << 9;
    if (video_st->nb_frames > 0 && frame_number > video_st->nb_frames) return false;
    picture_pts = AV_NOPTS_VALUE;
    timed_out = false;
    arm(guard.read_timeout);
    valid = avcodec_receive_frame(context, picture) >= 0;
    while (!valid) {
      av_packet_unref(packet);
      // The stop is asked here too: a small file read whole into FFmpeg's buffer never
      // reaches its interrupt test.
      if (timed_out || stopped || stop_asked()) break;
      int ret = av_read_frame(ic, packet);
      if (ret == AVERROR(EAGAIN)) continue;
      if (ret == AVERROR_EOF) {
        // flush the frames the decoder still holds
        packet->data = nullptr;
        packet->size = 0;
        packet->stream_index = video_stream;
      }
      if (packet->stream_index != video_stream) {
        av_packet_unref(packet);
        if (++count_errs > max_number_of_attempts) break;
        continue;
      }
      note_video_packet(packet);
      if (packet->data) {
        const bool skip = discard_below >= 0 && video_packets - 1 < discard_below;
        context->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        discarded = discarded || skip;
      }
      if (avcodec_send_packet(context, packet) < 0) break;
      ret = avcodec_receive_frame(context, picture);
      if (ret >= 0) {
        if (picture_pts == AV_NOPTS_VALUE) {
          picture_pts = picture->pts != AV_NOPTS_VALUE && picture->pts != 0 ? picture->pts : picture->pkt_dts;
        }
        valid = true;
      } else if (ret == AVERROR(EAGAIN)) {
        continue;
      } else if (++count_errs > max_number_of_attempts) {
        break;
      }
    }
    if (valid) {
      ++frame_number;
      note_output();
    }
    if (valid && first_frame_number < 0) first_frame_number = dts_to_frame_number(picture_pts);
    armed = false;
    return valid;
  }

  bool retrieve(cv::Mat& out) {
    if (!picture->data[0]) return false;
    if (!img_convert_ctx || frame_width != video_st->codecpar->width || frame_height != video_st->codecpar->height ||
        !frame_data) {
      const int buffer_width = context->coded_width, buffer_height = context->coded_height;
      img_convert_ctx = sws_getCachedContext(img_convert_ctx, buffer_width, buffer_height,
                                             static_cast<AVPixelFormat>(picture->format), buffer_width, buffer_height,
                                             AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!img_convert_ctx) return false;
      av_frame_unref(rgb_picture);
      rgb_picture->format = AV_PIX_FMT_BGR24;
      rgb_picture->width = buffer_width;
      rgb_picture->height = buffer_height;
      if (av_frame_get_buffer(rgb_picture, 32) != 0) return false;
      frame_width = video_st->codecpar->width;
      frame_height = video_st->codecpar->height;
      frame_data = rgb_picture->data[0];
      frame_step = rgb_picture->linesize[0];
    }
    sws_scale(img_convert_ctx, picture->data, picture->linesize, 0, context->coded_height, rgb_picture->data,
              rgb_picture->linesize);
    cv::Mat tmp(frame_height, frame_width, CV_8UC3, frame_data, static_cast<std::size_t>(frame_step));
    rotate(tmp);
    tmp.copyTo(out);
    return true;
  }

  void rotate(cv::Mat& mat) const {
    if (rotation_angle % 360 == 0) return;
    int flag;
    if (rotation_angle == 90 || rotation_angle == -270) {
      flag = cv::ROTATE_90_CLOCKWISE;
    } else if (rotation_angle == 270 || rotation_angle == -90) {
      flag = cv::ROTATE_90_COUNTERCLOCKWISE;
    } else if (rotation_angle == 180 || rotation_angle == -180) {
      flag = cv::ROTATE_180;
    } else {
      return;
    }
    cv::rotate(mat, mat, flag);
  }

  void seek_file(std::int64_t time_stamp) {
    arm(guard.read_timeout);
    av_seek_frame(ic, video_stream, time_stamp, AVSEEK_FLAG_BACKWARD);
    armed = false;
    expect_landing = true;
    later_keys.clear();
    outputs = 0;
    video_packets = 0;
    packet_times.clear();
    times_ok = true;
    discarded = false;
  }

  std::int64_t seek_timestamp(std::int64_t frame_number_temp) const {
    const double sec = static_cast<double>(frame_number_temp) / fps();
    return wrap_add(video_st->start_time, to_int64(sec / r2d(video_st->time_base) + 0.5));
  }

  // OpenCV's seek to a frame index, noting what decoding on from here needs.
  void seek(std::int64_t index) {
    seek_to(index);
    // OpenCV's set() leaves the index it was given where a frame's time would be.
    picture_pts = index;
  }

  void seek_to(std::int64_t target) {
    target = std::min(target, total_frames());
    int delta = 16;
    anchored = false;
    if (first_frame_number < 0 && total_frames() > 1) grab();
    const bool can_anchor = total_frames() > 1;
    for (;;) {
      const std::int64_t frame_number_temp = std::max(target - delta, static_cast<std::int64_t>(0));
      const std::int64_t time_stamp = seek_timestamp(frame_number_temp);
      if (total_frames() > 1) seek_file(time_stamp);
      avcodec_flush_buffers(context);
      if (target > 0) {
        const bool first = grab();
        const std::int64_t number = dts_to_frame_number(picture_pts) - first_frame_number;
        if (target > 1) {
          frame_number = number;
          if (frame_number < 0 || frame_number > target - 1) {
            if (frame_number_temp == 0 || delta >= INT_MAX / 4) break;
            delta = delta < 16 ? delta * 2 : delta * 3 / 2;
            continue;
          }
          bool all = first;
          if (first && may_discard() && target - 1 - number > 2 * kSkipMargin) {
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
          anchor(can_anchor && all, number, target - 1 - number);
          break;
        }
        frame_number = 1;
        anchor(can_anchor && first, number, 0);
        break;
      }
      frame_number = 0;
      // The first frame after the seek comes with the read.
      anchor(can_anchor, 0, -1);
      n0_from_read = true;
      break;
    }
  }
  bool n0_from_read = false;

  void anchor(bool ok, std::int64_t first_number, std::int64_t position) {
    anchored = ok;
    last.release();
    base = 0;
    n0 = first_number;
    pos = position;
    n0_from_read = false;
  }

  bool read(cv::Mat& out) {
    out.release();
    const bool got = grab();
    if (n0_from_read) {
      n0 = dts_to_frame_number(picture_pts) - first_frame_number;
      n0_from_read = false;
    }
    if (got && discarded && outputs - 1 != pos + 1) discard_broken = true;
    bool ok = got && !discard_broken && retrieve(out);
    if (anchored) {
      ++pos;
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

  // The frame OpenCV's seek(target) and read() would give, by decoding on from the frames of
  // the last seek. False when that cannot be shown to be the same: then seek for real.
  bool read_on(std::int64_t target, cv::Mat& out) {
    if (!anchored || !seeks_by_index(ic->iformat) || video_st->start_time == AV_NOPTS_VALUE) return false;
    // OpenCV's seek starts with a grab that gives nothing once the count has passed the
    // stream's frame count, leaving its frame numbers to chance.
    if (video_st->nb_frames > 0 && frame_number > video_st->nb_frames) return false;
    const std::int64_t index = target;
    const std::int64_t total = total_frames();
    target = std::min(target, total);
    if (total <= 1 || target <= 1) return false;
    // Where OpenCV's first try lands: the last keyframe at or before its time, here the one
    // decoded from or a later one. Leeway covers a demuxer comparing decoding times, or times
    // shifted by its start offset: a keyframe within it of the time is left undecided.
    const std::int64_t time_stamp = seek_timestamp(std::max(target - 16, static_cast<std::int64_t>(0)));
    const double tb = r2d(video_st->time_base);
    if (tb <= 0) return false;
    const std::int64_t leeway = to_int64(8.0 / fps() / tb) + std::llabs(video_st->start_time);
    if (leeway < 0 || wrap_add(time_stamp, leeway) < time_stamp || time_stamp - leeway > time_stamp) return false;
    std::size_t landing = later_keys.size();  // none: the keyframe decoded from
    for (std::size_t i = 0; i < later_keys.size(); ++i) {
      const LaterKey& k = later_keys[i];
      if (k.time == std::numeric_limits<std::int64_t>::min()) return false;
      if (k.time <= time_stamp - leeway) {
        landing = i;
      } else if (k.time <= wrap_add(time_stamp, leeway)) {
        return false;
      }
    }
    std::int64_t first_number = n0, first_place = base;
    if (landing < later_keys.size()) {
      // Decoding on past an IDR picture gives what a seek to it gives: OpenCV's first frame
      // there is that picture, counted from its own time.
      const LaterKey& k = later_keys[landing];
      if (!k.idr || k.position < 0 || k.pts == 0 || k.position > pos) return false;
      first_number = dts_to_frame_number(k.pts) - first_frame_number;
      first_place = k.position;
    }
    // Its first try accepts the first frame after the seek only in this range.
    if (first_number < 0 || first_number > target - 1) return false;
    if (landing < later_keys.size()) {
      n0 = first_number;
      base = first_place;
      later_keys.erase(later_keys.begin(), later_keys.begin() + static_cast<std::ptrdiff_t>(landing) + 1);
    }
    const std::int64_t wanted = base + (target - n0);  // where OpenCV's frame lies here
    if (wanted < pos) return false;
    if (wanted == pos) {
      if (last.empty()) return false;
      last.copyTo(out);
      frame_number = target + 1;
      picture_pts = last_pts;
      return true;
    }
    if (may_discard() && wanted - 1 - pos > 2 * kSkipMargin) {
      frame_number = target - 1;  // at most the stream's count, as OpenCV's own in its run-up
      if (!run_up_discarding(wanted - 1)) return false;
      pos = wanted - 1;
    }
    for (std::int64_t p = pos + 1; p < wanted; ++p) {
      frame_number = n0 + (p - base) - 1;  // OpenCV's count before this grab
      if (!grab()) {
        anchored = false;
        return false;
      }
      pos = p;
    }
    frame_number = target;
    picture_pts = index;
    read(out);
    return true;
  }
};

FfmpegCapture::FfmpegCapture(const std::string& path, ReadGuard guard) : s_(std::make_unique<State>()) {
  s_->guard = std::move(guard);
  if (!s_->open(path)) {
    // A stop asked for is no failure of the file.
    if (!s_->stopped) open_error_ = s_->open_error.empty() ? "開けません" : s_->open_error;
    s_.reset();
  }
}

const std::string& FfmpegCapture::open_error() const { return open_error_; }

FfmpegCapture::~FfmpegCapture() = default;

bool FfmpegCapture::is_open() const { return s_ != nullptr; }

double FfmpegCapture::frame_count() const { return s_ ? static_cast<double>(s_->total_frames()) : 0; }

double FfmpegCapture::fps() const { return s_ ? s_->fps() : 0; }

bool FfmpegCapture::interrupted() const { return s_ && (s_->stopped || s_->timed_out); }

MediaInfo FfmpegCapture::media() const {
  MediaInfo m;
  if (!s_) return m;
  const bool turned = s_->rotation_angle % 180 != 0;
  m.width = turned ? s_->frame_height : s_->frame_width;
  m.height = turned ? s_->frame_width : s_->frame_height;
  m.fps = s_->fps();
  m.codec = s_->context->codec ? s_->context->codec->name : "";
  m.bit_rate = s_->ic->bit_rate;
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
    if (s_->timed_out || s_->stop_asked()) break;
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
