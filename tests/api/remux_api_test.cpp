// The remux of the stream route through the real program, on small files ffmpeg makes here: a
// container the browser refuses comes out as fragmented MP4 of the same packets, audio the
// browser cannot play is left out and said so, a start lands on the keyframe before it, and a
// client that stops reading holds the remux where it stands until it goes away.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void make_clip(const fs::path& out, const std::string& args) {
  const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Picture and tone of `seconds`, a keyframe each second (25 frames).
std::string clip_source(int seconds) {
  const std::string d = std::to_string(seconds);
  return "-f lavfi -i testsrc2=size=320x240:rate=25:duration=" + d + " -f lavfi -i sine=frequency=440:duration=" + d;
}
const std::string kH264 = " -c:v libx264 -pix_fmt yuv420p -g 25 -sc_threshold 0 ";

void add_record(ServerUnderTest& s, int id, const fs::path& file, const std::string& comment3 = "") {
  sql_exec("INSERT INTO videos (id, file_path, filename, play_count, comment3) VALUES (" + std::to_string(id) + ", '" +
               program_path(file) + "', '" + file.filename().string() + "', 0, '" + comment3 + "')",
           s.file("app.db"));
}

std::string header(const httplib::Result& r, const char* name) {
  return r->has_header(name) ? r->get_header_value(name) : std::string("(none)");
}

// The names of the top-level boxes of an MP4, in order.
std::vector<std::string> top_boxes(const std::string& mp4) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at + 8 <= mp4.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(mp4[at + i])); };
    const std::uint64_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    names.push_back(mp4.substr(at + 4, 4));
    if (size < 8) break;
    at += size;
  }
  return names;
}

// What ffprobe reads in an MP4: the codecs of its streams and its duration.
struct Probed {
  std::vector<std::string> codecs;  // "hevc/hvc1": the codec with its sample entry's tag, for HEVC
  double duration = 0;
};
Probed probe(const fs::path& dir, const std::string& mp4) {
  const fs::path file = dir / "probed.mp4";
  write_file(file, mp4);
  const std::string cmd = "ffprobe -v error -print_format json -show_streams -show_format '" + file.string() + "'";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    ::pclose(p);
  }
  Probed out;
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.contains("format")) return out;  // no MP4 at all
  for (const auto& st : json.value("streams", nlohmann::json::array())) {
    const std::string codec = st.value("codec_name", "");
    out.codecs.push_back(codec == "hevc" ? codec + "/" + st.value("codec_tag_string", "") : codec);
  }
  out.duration = std::atof(json["format"].value("duration", "0").c_str());
  return out;
}

TEST(RemuxApi, BrowserCodecsInOtherContainersComeOutAsFragmentedMp4) {
  ServerUnderTest s;
  const fs::path dir = s.scratch();
  make_clip(dir / "a.ts", clip_source(3) + kH264 + "-c:a aac -f mpegts");   // ADTS AAC, Annex B video
  make_clip(dir / "b.mkv", clip_source(3) + kH264 + "-c:a ac3");
  make_clip(dir / "c.avi", clip_source(3) + kH264 + "-c:a libmp3lame");
  make_clip(dir / "d.mkv", clip_source(3) + " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 25 -c:a libopus");
  make_clip(dir / "e.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3" + kH264);
  make_clip(dir / "f.ts", clip_source(3) + " -c:v libx265 -x265-params log-level=none -pix_fmt yuv420p -g 25 -c:a mp2 -f mpegts");
  add_record(s, 1, dir / "a.ts");
  add_record(s, 2, dir / "b.mkv");
  add_record(s, 3, dir / "c.avi");
  add_record(s, 4, dir / "d.mkv");
  add_record(s, 5, dir / "e.mkv");
  add_record(s, 6, dir / "f.ts");
  make_clip(dir / "g.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v libaom-av1 -cpu-used 8 -g 25 -pix_fmt yuv420p");
  add_record(s, 7, dir / "g.mkv");

  struct Case {
    int id;
    std::string audio;
    std::vector<std::string> codecs;
  };
  const std::vector<Case> cases = {
      {1, "kept", {"h264", "aac"}},
      {2, "dropped", {"h264"}},  // AC-3: no browser plays it in MP4
      {3, "kept", {"h264", "mp3"}},
      {4, "kept", {"vp9", "opus"}},
      {5, "none", {"h264"}},
      // Annex B HEVC under the tag browsers take; MP2 sound is left out.
      {6, "dropped", {"hevc/hvc1"}},
      {7, "none", {"av1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    auto r = s.get("/api/videos/" + std::to_string(c.id) + "/stream?remux=mp4");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(header(r, "Content-Type"), "video/mp4");
    EXPECT_EQ(header(r, "X-Kestrava-Audio"), c.audio);
    EXPECT_LT(std::atof(header(r, "X-Kestrava-Start").c_str()), 0.1);
    const auto boxes = top_boxes(r->body);
    ASSERT_GE(boxes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(boxes.begin(), boxes.begin() + 4),
              (std::vector<std::string>{"ftyp", "moov", "moof", "mdat"}));
    const Probed p = probe(dir, r->body);
    EXPECT_EQ(p.codecs, c.codecs);
    EXPECT_NEAR(p.duration, 3.0, 0.2);
  }
}

TEST(RemuxApi, OnlyARecordsOwnBrowserVideoIsRemuxedAndTheQueryIsChecked) {
  ServerUnderTest s;
  const fs::path dir = s.scratch();
  make_clip(dir / "a.mpg", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v mpeg2video");
  make_clip(dir / "h.ts", clip_source(1) + kH264 + "-c:a aac -f mpegts");
  write_file(dir / "text.ts", "no video here");
  add_record(s, 1, dir / "a.mpg");
  add_record(s, 2, dir / "h.ts", "ignored");
  add_record(s, 3, dir / "gone.ts");
  add_record(s, 4, dir / "text.ts");

  struct Case {
    std::string target;
    int status;
    std::string body;  // empty: not compared
  };
  const std::vector<Case> cases = {
      {"/api/videos/1/stream?remux=mp4", 415, R"({"error":"この動画の映像形式 (mpeg2video) はブラウザで再生できません。"})"},
      {"/api/videos/2/stream?remux=mp4", 404, R"({"error":"動画ファイルが見つかりません。"})"},  // hidden
      {"/api/videos/3/stream?remux=mp4", 404, R"({"error":"動画ファイルが見つかりません。"})"},  // file gone
      {"/api/videos/9/stream?remux=mp4", 404, R"({"error":"動画ファイルが見つかりません。"})"},
      {"/api/videos/4/stream?remux=mp4", 415, ""},  // no video in it at all
      {"/api/videos/1/stream?remux=webm", 422, ""},
      {"/api/videos/1/stream?remux=mp4&start=-1", 422, ""},
      {"/api/videos/1/stream?remux=mp4&start=nan", 422, ""},
      {"/api/videos/1/stream?remux=mp4&start=1e3", 422, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = s.get(c.target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    if (!c.body.empty()) {
      EXPECT_EQ(r->body, c.body);
    }
    if (c.status == 415) {
      EXPECT_NE(nlohmann::json::parse(r->body).value("error", ""), "");
    }
  }
  // HEAD tells the headers alone, as the player asks them before it plays.
  sql_exec("UPDATE videos SET comment3 = '' WHERE id = 2", s.file("app.db"));
  auto head = s.head("/api/videos/2/stream?remux=mp4&start=0.5");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(header(head, "X-Kestrava-Audio"), "kept");
  EXPECT_EQ(head->body, "");
}

TEST(RemuxApi, AStartBeginsAtTheKeyframeAtOrBeforeIt) {
  ServerUnderTest s;
  const fs::path dir = s.scratch();
  make_clip(dir / "k.ts", clip_source(6) + kH264 + "-c:a aac -f mpegts");
  make_clip(dir / "k.mkv", clip_source(6) + kH264 + "-c:a ac3");
  add_record(s, 1, dir / "k.ts");
  add_record(s, 2, dir / "k.mkv");
  // Keyframes lie each second; a start of 3.5 takes the one at 3 (a TS has no index: its
  // seek lands near the time, and the remux looks back from there).
  for (int id : {1, 2}) {
    SCOPED_TRACE("id " + std::to_string(id));
    auto r = s.get("/api/videos/" + std::to_string(id) + "/stream?remux=mp4&start=3.5");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const double start = std::atof(header(r, "X-Kestrava-Start").c_str());
    EXPECT_GT(start, 2.8);
    EXPECT_LE(start, 3.5);
    const Probed p = probe(dir, r->body);
    EXPECT_NEAR(p.duration, 6.0 - start, 0.25);
    // A start past the end plays the last second (or, where the demuxer cannot seek there,
    // the whole video); it never fails.
    for (const char* late : {"100", "100000000000000000000000"}) {
      auto end = s.get("/api/videos/" + std::to_string(id) + "/stream?remux=mp4&start=" + late);
      ASSERT_TRUE(end);
      EXPECT_EQ(end->status, 200) << late;
      EXPECT_GT(probe(dir, end->body).duration, 0.5) << late;
    }
  }
}

// A connection that reads the head and then nothing, its receive window small, so that the
// server's writes of the remux stop once the socket's buffers are full.
class StalledReader {
 public:
  StalledReader(int port, const std::string& target) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ok_ = ok_ && ::send(fd_, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
    char buf[512];
    const ssize_t n = ok_ ? ::recv(fd_, buf, sizeof buf, 0) : -1;
    if (n > 0) head_.assign(buf, static_cast<std::size_t>(n));
  }
  ~StalledReader() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& head() const { return head_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string head_;
};

// Whether the process holds `file` open.
bool holds_open(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(e.path(), link_ec) == file) return true;
  }
  return false;
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(RemuxApi, AReaderThatStopsHoldsTheRemuxAndOneThatGoesFreesIt) {
  ServerUnderTest s;
  const fs::path dir = s.scratch();
  // Noise barely compresses: some 10 MB of MP4, far more than the sockets' buffers hold.
  make_clip(dir / "noise.ts",
            "-f lavfi -i 'nullsrc=size=320x240:rate=25:duration=3,geq=random(1)*255:128:128' -c:v libx264 "
            "-preset ultrafast -qp 0 -g 10 -f mpegts");
  add_record(s, 1, dir / "noise.ts");

  StalledReader reader(s.port(), "/api/videos/1/stream?remux=mp4");
  ASSERT_NE(reader.head().find("200 OK"), std::string::npos) << reader.head();
  // The remux waits for its reader with the file open: it would have ended and closed it by
  // now had it produced the whole MP4 into memory, or ahead of what its reader takes.
  ASSERT_TRUE(holds_open(s.pid(), dir / "noise.ts"));
  // Other requests go on meanwhile.
  EXPECT_EQ(s.get("/api/videos")->status, 200);
  EXPECT_TRUE(holds_open(s.pid(), dir / "noise.ts"));

  reader.close();
  EXPECT_TRUE(wait_until([&] { return !holds_open(s.pid(), dir / "noise.ts"); }, 20s));
  EXPECT_EQ(s.get("/api/videos")->status, 200);
}

}  // namespace
}  // namespace kestrava::testing
