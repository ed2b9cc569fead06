// Owning handles for the FFmpeg objects the frame reader holds, each freed by its own FFmpeg
// call, so that no path out of an open or a read can leak one or free one twice.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace kestrava {

struct FormatContextFree {
  // An opened context is closed (which frees it); one only allocated is closed the same way,
  // which FFmpeg allows.
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsContextFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct DictionaryFree {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextFree>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFree>;

// For FFmpeg calls that take an AVFoo** and may free or replace the object behind it
// (avformat_open_input frees the context when it fails, av_dict_set allocates on first use):
// the handle gives up the pointer for the call and takes back whatever the call left.
template <typename T, typename Free>
class OutParam {
 public:
  explicit OutParam(std::unique_ptr<T, Free>& owner) : owner_(owner), raw_(owner.release()) {}
  ~OutParam() { owner_.reset(raw_); }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator T**() { return &raw_; }

 private:
  std::unique_ptr<T, Free>& owner_;
  T* raw_;
};

template <typename T, typename Free>
OutParam<T, Free> out_param(std::unique_ptr<T, Free>& owner) {
  return OutParam<T, Free>(owner);
}

}  // namespace kestrava
