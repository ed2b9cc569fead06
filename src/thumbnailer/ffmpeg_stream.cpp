// Opening, decoding and seeking the first video stream of a file through libavformat and
// libavcodec, in the calls and the order OpenCV's FFmpeg capture makes them.
#include "thumbnailer/ffmpeg_stream.h"

#include <mutex>
#include <span>
#include <thread>

#include <opencv2/core.hpp>

extern "C" {
#include <libavutil/display.h>
}

#include "thumbnailer/h264_idr.h"

namespace kestrava {
namespace {

// OpenCV's bound on the errors and the packets of other streams one grab puts up with.
constexpr int kMaxAttempts = 1 << 9;

void quiet_ffmpeg_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int decoder_threads() {
  // OpenCV gives the decoder one thread per online processor.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

frame_rules::Rational rational(AVRational r) { return {r.num, r.den}; }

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

FfmpegStream::FfmpegStream(ReadGuard guard) : guard_(std::move(guard)) {}

int FfmpegStream::interrupt_cb(void* opaque) {
  auto* s = static_cast<FfmpegStream*>(opaque);
  if (s->guard_.stop && s->guard_.stop()) {
    s->stopped_ = true;
    return 1;
  }
  if (!s->armed_) return 0;
  if (std::chrono::steady_clock::now() > s->deadline_) {
    s->timed_out_ = true;
    return 1;
  }
  return 0;
}

bool FfmpegStream::stop_asked() {
  if (guard_.stop && guard_.stop()) stopped_ = true;
  return stopped_;
}

void FfmpegStream::arm(std::chrono::milliseconds ms) {
  deadline_ = std::chrono::steady_clock::now() + ms;
  armed_ = true;
}

bool FfmpegStream::failed(std::string why) {
  open_error_ = timed_out_ ? "応答がありません" : std::move(why);
  return false;
}

bool FfmpegStream::failed(int err) { return failed(open_failure_text(err)); }

bool FfmpegStream::fail_open_for_memory() { return failed(AVERROR(ENOMEM)); }

bool FfmpegStream::open(const std::string& path) {
  quiet_ffmpeg_log();
  format_.reset(avformat_alloc_context());
  if (!format_) return failed(AVERROR(ENOMEM));
  format_->interrupt_callback.callback = &FfmpegStream::interrupt_cb;
  format_->interrupt_callback.opaque = this;
  arm(guard_.open_timeout);
  const bool ok = open_streams(path);
  armed_ = false;
  return ok;
}

bool FfmpegStream::open_streams(const std::string& path) {
  DictionaryPtr options;
  av_dict_set(out_param(options), "rtsp_flags", "prefer_tcp", 0);
  // A failed open frees the context and leaves the handle empty.
  int err = avformat_open_input(out_param(format_), path.c_str(), nullptr, out_param(options));
  if (err < 0) return failed(err);
  if ((err = avformat_find_stream_info(format_.get(), nullptr)) < 0) return failed(err);
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    // The first video stream only: OpenCV gives up when its decoder is missing.
    if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return open_decoder(i);
  }
  return failed("映像がありません");
}

bool FfmpegStream::open_decoder(unsigned index) {
  AVCodecParameters* par = format_->streams[index]->codecpar;
  const int enc_width = par->width, enc_height = par->height;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return failed(std::string("この形式の映像を読めません (") + avcodec_get_name(par->codec_id) + ")");
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_) return failed(AVERROR(ENOMEM));
  decoder_->thread_count = decoder_threads_ > 0 ? decoder_threads_ : decoder_threads();
  avcodec_parameters_to_context(decoder_.get(), par);
  if (const int err = avcodec_open2(decoder_.get(), codec, nullptr); err < 0) return failed(err);
  // The container's size wins over what the decoder read from the stream's headers.
  if (enc_width && decoder_->width != enc_width) decoder_->width = enc_width;
  if (enc_height && decoder_->height != enc_height) decoder_->height = enc_height;
  video_index_ = static_cast<int>(index);
  video_ = format_->streams[index];
  picture_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!picture_ || !packet_) return failed(AVERROR(ENOMEM));
  width_ = decoder_->width;
  height_ = decoder_->height;
  const std::uint8_t* matrix = av_stream_get_side_data(video_, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (matrix) rotation_angle_ = frame_rules::rotation_angle(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
  return true;
}

PacketFacts FfmpegStream::facts_of(const AVPacket& p) const {
  const bool key = (p.flags & AV_PKT_FLAG_KEY) != 0;
  const AVCodecParameters& par = *video_->codecpar;
  const bool idr = key && is_h264() &&
                   holds_h264_idr({p.data, static_cast<std::size_t>(p.size)},
                                  {par.extradata, static_cast<std::size_t>(par.extradata ? par.extradata_size : 0)});
  return {p.pts, p.dts, key, idr};
}

bool FfmpegStream::decode_next(std::int64_t& picture_time, const PacketHook& on_packet) {
  int count_errs = 0;
  picture_time = AV_NOPTS_VALUE;
  timed_out_ = false;
  arm(guard_.read_timeout);
  bool valid = avcodec_receive_frame(decoder_.get(), picture_.get()) >= 0;
  while (!valid) {
    av_packet_unref(packet_.get());
    // The stop is asked here too: a small file read whole into FFmpeg's buffer never
    // reaches its interrupt test.
    if (timed_out_ || stopped_ || stop_asked()) break;
    int ret = av_read_frame(format_.get(), packet_.get());
    if (ret == AVERROR(EAGAIN)) continue;
    if (ret == AVERROR_EOF) {
      // An empty packet drains the frames the decoder still holds.
      packet_->data = nullptr;
      packet_->size = 0;
      packet_->stream_index = video_index_;
    }
    if (packet_->stream_index != video_index_) {
      av_packet_unref(packet_.get());
      if (++count_errs > kMaxAttempts) break;
      continue;
    }
    if (packet_->data) {
      const bool skip = on_packet(facts_of(*packet_));
      decoder_->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    if (avcodec_send_packet(decoder_.get(), packet_.get()) < 0) break;
    ret = avcodec_receive_frame(decoder_.get(), picture_.get());
    if (ret >= 0) {
      if (picture_time == AV_NOPTS_VALUE) picture_time = frame_rules::picture_time(picture_->pts, picture_->pkt_dts);
      valid = true;
    } else if (ret == AVERROR(EAGAIN)) {
      continue;
    } else if (++count_errs > kMaxAttempts) {
      break;
    }
  }
  armed_ = false;
  return valid;
}

void FfmpegStream::seek_file(std::int64_t time_stamp) {
  arm(guard_.read_timeout);
  av_seek_frame(format_.get(), video_index_, time_stamp, AVSEEK_FLAG_BACKWARD);
  armed_ = false;
}

void FfmpegStream::flush_decoder() { avcodec_flush_buffers(decoder_.get()); }

void FfmpegStream::stop_skipping() { decoder_->skip_frame = AVDISCARD_DEFAULT; }

frame_rules::StreamClock FfmpegStream::clock() const {
  return {video_->nb_frames,    video_->start_time,           video_->duration,
          format_->duration,    rational(video_->time_base), rational(video_->avg_frame_rate)};
}

bool FfmpegStream::seeks_by_index() const {
  const AVInputFormat* f = format_->iformat;
  if (!f || !f->name) return false;
  const std::string name = f->name;
  return name == "mov,mp4,m4a,3gp,3g2,mj2" || name == "matroska,webm" || name == "avi";
}

bool FfmpegStream::is_h264() const { return video_->codecpar->codec_id == AV_CODEC_ID_H264; }

std::string FfmpegStream::codec_name() const { return decoder_->codec ? decoder_->codec->name : ""; }

}  // namespace kestrava
