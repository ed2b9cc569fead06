// The remux itself: libavformat reads the chosen video and audio packets of the file and its
// mp4 muxer writes them, fragment by fragment, into memory that run() hands out. Three things
// must be known before the MP4's header (its moov) can be written, since fragmented MP4 writes
// it first: the video's parameter sets (an Annex B stream of a TS or AVI carries them in its
// packets, not in the stream's header), ADTS AAC's AudioSpecificConfig (in each ADTS header),
// and the packets from the keyframe at the start on. The opening reads ahead until it has all
// three and keeps what it read, so that nothing is read twice.
#include "thumbnailer/remux_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/intreadwrite.h>
}

#include "thumbnailer/ffmpeg_handles.h"
#include "thumbnailer/remux_rules.h"

namespace kestrava {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kOpenTimeout{30};
constexpr std::chrono::seconds kReadTimeout{30};
// Seconds before the start at which a seek tries again when the demuxer landed after the
// keyframe that precedes it (a TS has no index: its seek lands near the time, not on a
// keyframe before it).
constexpr double kSeekMargins[] = {0, 3, 10, 30};
// Bounds on what the opening reads ahead: packets up to the start, and packets while looking
// for the first audio packet.
constexpr std::size_t kMostPreroll = 20000;
constexpr std::size_t kMostAudioSearch = 2000;
constexpr int kIoBuffer = 64 * 1024;

struct BsfFree {
  void operator()(AVBSFContext* c) const { av_bsf_free(&c); }
};
struct OutputFree {
  void operator()(AVFormatContext* c) const {
    if (!c) return;
    if (c->pb) {
      av_freep(&c->pb->buffer);
      avio_context_free(&c->pb);
    }
    avformat_free_context(c);
  }
};
using BsfPtr = std::unique_ptr<AVBSFContext, BsfFree>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

void quiet_ffmpeg_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpeg_text(int err) {
  if (err == AVERROR(ENOENT)) return "動画ファイルが見つかりません。";
  if (err == AVERROR(EACCES) || err == AVERROR(EPERM)) return "動画ファイルへのアクセスが拒否されました。";
  if (err == AVERROR_INVALIDDATA) return "動画として読めない内容です。";
  if (err == AVERROR_EXIT) return "動画ファイルが応答しません。";
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return std::string("動画を開けません: ") + text;
}

// The time of a packet in microseconds of its stream's clock, pts first; nullopt without one.
std::optional<std::int64_t> packet_us(const AVPacket& p, AVRational tb) {
  const std::int64_t t = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
  if (t == AV_NOPTS_VALUE) return std::nullopt;
  return av_rescale_q(t, tb, AV_TIME_BASE_Q);
}

// One bitstream filter over one stream: packets in, packets out.
class Filter {
 public:
  bool open(const char* name, const AVStream& st) {
    const AVBitStreamFilter* f = av_bsf_get_by_name(name);
    if (!f) return false;
    AVBSFContext* raw = nullptr;
    if (av_bsf_alloc(f, &raw) < 0) return false;
    ctx_.reset(raw);
    avcodec_parameters_copy(ctx_->par_in, st.codecpar);
    ctx_->time_base_in = st.time_base;
    return av_bsf_init(ctx_.get()) >= 0;
  }
  // Filters `in` (taken) and appends what comes out.
  void filter(PacketPtr in, std::vector<PacketPtr>& out) {
    if (av_bsf_send_packet(ctx_.get(), in.get()) < 0) return;
    for (;;) {
      PacketPtr p(av_packet_alloc());
      if (!p || av_bsf_receive_packet(ctx_.get(), p.get()) < 0) return;
      out.push_back(std::move(p));
    }
  }
  const AVCodecParameters& output() const { return *ctx_->par_out; }

 private:
  BsfPtr ctx_;
};

// The extradata a packet brings along (AV_PKT_DATA_NEW_EXTRADATA), copied into `par`.
bool take_new_extradata(const AVPacket& p, AVCodecParameters& par) {
  std::size_t size = 0;
  const std::uint8_t* data = av_packet_get_side_data(&p, AV_PKT_DATA_NEW_EXTRADATA, &size);
  if (!data || size == 0) return false;
  av_freep(&par.extradata);
  par.extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!par.extradata) return false;
  std::memcpy(par.extradata, data, size);
  par.extradata_size = static_cast<int>(size);
  return true;
}

void copy_extradata(const AVCodecParameters& from, AVCodecParameters& to) {
  if (from.extradata_size <= 0) return;
  av_freep(&to.extradata);
  to.extradata = static_cast<std::uint8_t*>(av_mallocz(static_cast<std::size_t>(from.extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!to.extradata) return;
  std::memcpy(to.extradata, from.extradata, static_cast<std::size_t>(from.extradata_size));
  to.extradata_size = from.extradata_size;
}

class Session final : public RemuxSession {
 public:
  double start() const override { return static_cast<double>(origin_us_ - file_start_us_) / AV_TIME_BASE; }
  RemuxAudio audio() const override { return audio_fate_; }

  RemuxRefusal open(const std::string& path, double start_seconds);
  void run(const std::function<void(std::string_view)>& write, std::size_t piece) override;

 private:
  static int interrupt_cb(void* opaque);
  static int write_cb(void* opaque, std::uint8_t* buf, int size);
  void arm(std::chrono::seconds s) { deadline_ = Clock::now() + s; }
  // The next packet of the chosen streams; nullptr at the end or on a failure.
  PacketPtr read_packet();
  bool is_video(const AVPacket& p) const { return p.stream_index == video_; }
  bool is_audio(const AVPacket& p) const { return audio_ >= 0 && p.stream_index == audio_; }
  std::int64_t file_us(const AVPacket& p) const;
  bool preroll(double start_seconds);
  bool seek_to(std::int64_t ts, bool rewind);
  bool collect_from(double start_seconds, bool last_try);
  void find_audio_config();
  bool open_output();
  void mux(PacketPtr p);
  void write_out(PacketPtr p, int out_index, AVRational in_tb);
  void hand_out(const std::function<void(std::string_view)>& write, std::size_t piece);

  Clock::time_point deadline_{};
  FormatContextPtr in_;
  OutputPtr out_;
  int video_ = -1;
  int audio_ = -1;
  RemuxAudio audio_fate_ = RemuxAudio::none;
  std::int64_t file_start_us_ = 0;
  std::int64_t origin_us_ = 0;  // the container clock's time that becomes the MP4's 0
  bool started_video_ = false;  // a keyframe has been written: later video packets follow it
  std::optional<Filter> adts_;  // ADTS AAC to raw AAC with its AudioSpecificConfig
  std::deque<PacketPtr> pending_;  // read by the opening, written first by run()
  std::string output_;             // what the muxer wrote and run() has not handed out yet
  bool ran_ = false;
};

int Session::interrupt_cb(void* opaque) {
  const auto* s = static_cast<const Session*>(opaque);
  return Clock::now() > s->deadline_ ? 1 : 0;
}

int Session::write_cb(void* opaque, std::uint8_t* buf, int size) {
  // Only memory here: FFmpeg's C frames must never see an exception.
  auto* s = static_cast<Session*>(opaque);
  s->output_.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(size));
  return size;
}

std::int64_t Session::file_us(const AVPacket& p) const {
  return packet_us(p, in_->streams[p.stream_index]->time_base).value_or(file_start_us_);
}

PacketPtr Session::read_packet() {
  for (;;) {
    PacketPtr p(av_packet_alloc());
    if (!p) return nullptr;
    arm(kReadTimeout);
    if (av_read_frame(in_.get(), p.get()) < 0) return nullptr;
    if (is_video(*p) || is_audio(*p)) return p;
  }
}

RemuxRefusal Session::open(const std::string& path, double start_seconds) {
  quiet_ffmpeg_log();
  in_.reset(avformat_alloc_context());
  if (!in_) return {false, ffmpeg_text(AVERROR(ENOMEM))};
  in_->interrupt_callback.callback = &Session::interrupt_cb;
  in_->interrupt_callback.opaque = this;
  arm(kOpenTimeout);
  if (int err = avformat_open_input(out_param(in_), path.c_str(), nullptr, nullptr); err < 0) return {false, ffmpeg_text(err)};
  if (int err = avformat_find_stream_info(in_.get(), nullptr); err < 0) return {false, ffmpeg_text(err)};
  file_start_us_ = in_->start_time != AV_NOPTS_VALUE ? in_->start_time : 0;

  // The file's main video (a cover picture is no video), and the audio that goes with it.
  for (unsigned i = 0; i < in_->nb_streams; ++i) {
    const AVStream* st = in_->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    const int best = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    video_ = best >= 0 && !(in_->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) ? best : static_cast<int>(i);
    break;
  }
  if (video_ < 0) return {true, "この動画には映像がありません。"};
  const char* codec = avcodec_get_name(in_->streams[video_]->codecpar->codec_id);
  if (!remux_passes_video(codec))
    return {true, std::string("この動画の映像形式 (") + codec + ") はブラウザで再生できません。"};
  const int audio = av_find_best_stream(in_.get(), AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
  if (audio >= 0) {
    const AVCodecParameters& par = *in_->streams[audio]->codecpar;
    audio_fate_ = remux_audio_fate(avcodec_get_name(par.codec_id));
    // An audio stream whose rate or channels the probe could not tell makes no MP4 track.
    if (audio_fate_ == RemuxAudio::kept && (par.sample_rate <= 0 || par.ch_layout.nb_channels <= 0))
      audio_fate_ = RemuxAudio::dropped;
    if (audio_fate_ == RemuxAudio::kept) audio_ = audio;
  }
  for (unsigned i = 0; i < in_->nb_streams; ++i)
    if (static_cast<int>(i) != video_ && static_cast<int>(i) != audio_) in_->streams[i]->discard = AVDISCARD_ALL;

  if (!preroll(start_seconds)) return {false, "動画の映像を読めません。"};
  find_audio_config();
  if (!open_output()) return {false, "動画を変換できません。"};
  return {};
}

// Past any video's end, and within what the container's clock can count in microseconds.
constexpr double kLatestStart = 1e9;

bool Session::preroll(double start_seconds) {
  start_seconds = std::min(start_seconds, kLatestStart);
  if (!(start_seconds > 0)) return collect_from(0, true);
  for (double margin : kSeekMargins) {
    const double target = std::max(0.0, start_seconds - margin);
    const std::int64_t ts = file_start_us_ + static_cast<std::int64_t>(target * AV_TIME_BASE);
    if (!seek_to(ts, target == 0)) break;
    pending_.clear();
    // From the beginning, the first keyframe will do, wherever it lies.
    if (collect_from(start_seconds, target == 0)) return true;
    if (target == 0) return false;
  }
  // A file that cannot seek there, or whose seeks found no keyframe (a start past the end of
  // a TS, say), plays from its beginning.
  if (!seek_to(file_start_us_, true)) return false;
  pending_.clear();
  return collect_from(0, true);
}

// A backward seek to `ts` (microseconds of the container's clock), or with `rewind` back to
// the beginning: by the byte position 0 where the demuxer can (a TS, whose search by time
// would land after a first keyframe whose decoding time lies before the file's start time),
// by time otherwise.
bool Session::seek_to(std::int64_t ts, bool rewind) {
  arm(kReadTimeout);
  if (rewind && av_seek_frame(in_.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0) return true;
  if (rewind) ts = file_start_us_ - AV_TIME_BASE;
  arm(kReadTimeout);
  if (av_seek_frame(in_.get(), -1, ts, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  arm(kReadTimeout);
  return avformat_seek_file(in_.get(), -1, INT64_MIN, ts, ts, 0) >= 0;
}

// Reads from where the demuxer stands, keeping the packets from the last video keyframe at
// or before `start_seconds` until the first video packet after it. True when that keyframe
// was found; on the last try, the first keyframe read will do.
bool Session::collect_from(double start_seconds, bool last_try) {
  const std::int64_t start_us = file_start_us_ + static_cast<std::int64_t>(start_seconds * AV_TIME_BASE);
  bool have_key = false;
  while (pending_.size() < kMostPreroll) {
    PacketPtr p = read_packet();
    if (!p) break;
    if (is_video(*p)) {
      const bool key = (p->flags & AV_PKT_FLAG_KEY) != 0;
      const std::int64_t t = file_us(*p);
      if (key && (t <= start_us || !have_key)) {
        if (t > start_us && !last_try) return false;  // landed after the start: seek earlier
        // A later keyframe still at or before the start: begin there instead.
        const AVStream* st = in_->streams[video_];
        const std::int64_t d = p->dts != AV_NOPTS_VALUE ? av_rescale_q(p->dts, st->time_base, AV_TIME_BASE_Q) : t;
        origin_us_ = std::min(d, t);
        std::deque<PacketPtr> kept;
        for (auto& q : pending_)
          if (is_audio(*q) && file_us(*q) >= origin_us_) kept.push_back(std::move(q));
        pending_ = std::move(kept);
        have_key = true;
        pending_.push_back(std::move(p));
        if (t >= start_us) return true;
        continue;
      }
      if (!have_key) continue;  // frames before the first keyframe cannot be shown
      const bool past = t > start_us;
      pending_.push_back(std::move(p));
      if (past) return true;
      continue;
    }
    pending_.push_back(std::move(p));
  }
  if (!have_key) return false;
  return true;
}

void Session::find_audio_config() {
  if (audio_ < 0) return;
  const AVStream* st = in_->streams[audio_];
  const bool aac = st->codecpar->codec_id == AV_CODEC_ID_AAC;
  auto first_audio = [&]() -> const AVPacket* {
    for (const auto& p : pending_)
      if (is_audio(*p)) return p.get();
    return nullptr;
  };
  const AVPacket* first = first_audio();
  std::size_t searched = 0;
  while (!first && searched++ < kMostAudioSearch) {
    PacketPtr p = read_packet();
    if (!p) break;
    pending_.push_back(std::move(p));
    if (is_audio(*pending_.back())) first = pending_.back().get();
  }
  if (aac && first && first->size > 2 && (AV_RB16(first->data) & 0xfff0) == 0xfff0) {
    adts_.emplace();
    if (!adts_->open("aac_adtstoasc", *st)) adts_.reset();
  }
  if (aac && !adts_ && st->codecpar->extradata_size == 0) {
    // Without its AudioSpecificConfig no browser decodes the AAC track: the video plays alone.
    audio_ = -1;
    audio_fate_ = RemuxAudio::dropped;
  }
}

bool Session::open_output() {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr) < 0 || !raw) return false;
  out_.reset(raw);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  out_->pb = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &Session::write_cb, nullptr);
  if (!out_->pb) {
    av_free(buffer);
    return false;
  }
  out_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
  out_->flush_packets = 1;

  const AVStream* vin = in_->streams[video_];
  AVStream* vout = avformat_new_stream(out_.get(), nullptr);
  if (!vout || avcodec_parameters_copy(vout->codecpar, vin->codecpar) < 0) return false;
  vout->codecpar->codec_tag = 0;
  // Browsers take HEVC in MP4 under the tag whose parameter sets live in the sample entry.
  if (vin->codecpar->codec_id == AV_CODEC_ID_HEVC) vout->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  vout->time_base = vin->time_base;
  if (vout->codecpar->extradata_size == 0) {
    // Annex B video without a stream header: its parameter sets come from its first keyframe.
    for (const auto& p : pending_) {
      if (!is_video(*p)) continue;
      Filter extract;
      if (extract.open("extract_extradata", *vin)) {
        PacketPtr copy(av_packet_clone(p.get()));
        std::vector<PacketPtr> got;
        if (copy) extract.filter(std::move(copy), got);
        for (const auto& g : got)
          if (take_new_extradata(*g, *vout->codecpar)) break;
      }
      break;
    }
  }
  if (audio_ >= 0) {
    const AVStream* ain = in_->streams[audio_];
    AVStream* aout = avformat_new_stream(out_.get(), nullptr);
    if (!aout || avcodec_parameters_copy(aout->codecpar, ain->codecpar) < 0) return false;
    aout->codecpar->codec_tag = 0;
    aout->time_base = ain->time_base;
    if (adts_) {
      // The filter's first packet brings the AudioSpecificConfig the sample entry needs.
      std::vector<PacketPtr> filtered;
      std::deque<PacketPtr> rest;
      bool configured = false;
      for (auto& p : pending_) {
        if (!is_audio(*p)) {
          rest.push_back(std::move(p));
          continue;
        }
        const std::int64_t dts = p->dts, pts = p->pts;
        filtered.clear();
        adts_->filter(std::move(p), filtered);
        for (auto& f : filtered) {
          if (!configured) configured = take_new_extradata(*f, *aout->codecpar);
          f->stream_index = audio_;
          if (f->pts == AV_NOPTS_VALUE) f->pts = pts;
          if (f->dts == AV_NOPTS_VALUE) f->dts = dts;
          rest.push_back(std::move(f));
        }
      }
      pending_ = std::move(rest);
      if (!configured) copy_extradata(adts_->output(), *aout->codecpar);
    }
  }
  DictionaryPtr options;
  av_dict_set(out_param(options), "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  if (avformat_write_header(out_.get(), out_param(options)) < 0) return false;
  avio_flush(out_->pb);
  return true;
}

void Session::write_out(PacketPtr p, int out_index, AVRational in_tb) {
  const std::int64_t origin = av_rescale_q(origin_us_, AV_TIME_BASE_Q, in_tb);
  if (p->pts != AV_NOPTS_VALUE) p->pts -= origin;
  if (p->dts != AV_NOPTS_VALUE) p->dts -= origin;
  AVStream* st = out_->streams[out_index];
  av_packet_rescale_ts(p.get(), in_tb, st->time_base);
  p->stream_index = out_index;
  p->pos = -1;
  // A packet the muxer refuses (a time stamp out of order, say) is left out; the rest plays.
  av_interleaved_write_frame(out_.get(), p.get());
}

// Writes one packet read from the file; audio before the start, and video before the first
// keyframe, is left out.
void Session::mux(PacketPtr p) {
  if (is_video(*p)) {
    if (!started_video_) {
      if (!(p->flags & AV_PKT_FLAG_KEY)) return;
      started_video_ = true;
    }
    const AVRational tb = in_->streams[video_]->time_base;
    write_out(std::move(p), 0, tb);
    return;
  }
  const AVRational tb = in_->streams[audio_]->time_base;
  if (file_us(*p) < origin_us_) return;
  write_out(std::move(p), 1, tb);
}

void Session::hand_out(const std::function<void(std::string_view)>& write, std::size_t piece) {
  if (output_.empty()) return;
  // Handed out outside every FFmpeg call: `write` may throw.
  const std::string bytes = std::move(output_);
  output_.clear();
  const std::string_view all(bytes);
  for (std::size_t at = 0; at < all.size(); at += piece) write(all.substr(at, piece));
}

void Session::run(const std::function<void(std::string_view)>& write, std::size_t piece) {
  if (ran_) return;
  ran_ = true;
  if (piece == 0) piece = kIoBuffer;
  hand_out(write, piece);
  // What the opening read ahead (the ADTS audio in it already filtered), then the rest.
  while (!pending_.empty()) {
    PacketPtr p = std::move(pending_.front());
    pending_.pop_front();
    mux(std::move(p));
    hand_out(write, piece);
  }
  std::vector<PacketPtr> filtered;
  while (PacketPtr p = read_packet()) {
    if (adts_ && is_audio(*p)) {
      const std::int64_t dts = p->dts, pts = p->pts;
      filtered.clear();
      adts_->filter(std::move(p), filtered);
      for (auto& f : filtered) {
        f->stream_index = audio_;
        if (f->pts == AV_NOPTS_VALUE) f->pts = pts;
        if (f->dts == AV_NOPTS_VALUE) f->dts = dts;
        mux(std::move(f));
      }
    } else {
      mux(std::move(p));
    }
    hand_out(write, piece);
  }
  av_write_trailer(out_.get());
  avio_flush(out_->pb);
  hand_out(write, piece);
}

}  // namespace

RemuxOpening open_remux_session(const std::string& path, double start_seconds) {
  auto session = std::make_shared<Session>();
  RemuxRefusal refusal = session->open(path, start_seconds);
  if (!refusal.message.empty()) return {nullptr, std::move(refusal)};
  return {std::move(session), {}};
}

}  // namespace kestrava
