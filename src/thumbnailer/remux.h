// Remuxing a video file into fragmented MP4 for the page's player, whatever its container:
// the packets are copied as they are (never decoded or encoded), so that a TS, AVI or MKV of
// a codec the browser decodes plays in the page. FFmpeg stays behind this header.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrava {

// What became of the file's audio in the remux.
enum class RemuxAudio { kept, dropped, none };

// Why a file cannot be remuxed, in the user's words. `unsupported` is a video the browser
// cannot decode (or no video at all); otherwise the file did not open as a video.
struct RemuxRefusal {
  bool unsupported = false;
  std::string message;
};

class RemuxSession;

struct RemuxOpening {
  std::shared_ptr<RemuxSession> session;  // set when the remux can start
  RemuxRefusal refusal;                   // when it cannot
};

// Opens `path` (UTF-8), picks its video and audio, seeks to the keyframe at or before
// `start_seconds` (file time: 0 is the file's first moment) and writes the MP4 header.
// Blocking; each read of the file is bounded by a deadline (a drive that stops answering).
RemuxOpening open_remux(const std::string& path, double start_seconds);

class RemuxSession {
 public:
  virtual ~RemuxSession() = default;
  // The file time at which the MP4's own time 0 lies: a frame shown at MP4 time t is the
  // file's frame at start() + t.
  virtual double start() const = 0;
  virtual RemuxAudio audio() const = 0;
  // Writes the whole MP4, from its header to its end, through `write` in pieces of about
  // `piece` bytes as the packets are read; at most about one fragment (a keyframe interval)
  // is held in memory. A `write` that throws ends the remux at once (its FFmpeg state is
  // freed by the session's destructor); a read that fails ends the MP4 where it stands.
  // Called at most once.
  virtual void run(const std::function<void(std::string_view)>& write, std::size_t piece = 64 * 1024) = 0;
};

// A number of seconds as a reply's header tells it: "12.345", never negative, to the
// millisecond, in no locale's form.
std::string seconds_text(double seconds);
// The word for what became of the audio: "kept", "dropped", "none".
const char* remux_audio_word(RemuxAudio audio);

}  // namespace kestrava
