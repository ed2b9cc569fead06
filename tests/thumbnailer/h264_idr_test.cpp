// The IDR test over H.264 packets: both storage forms, and packets whose lengths lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "thumbnailer/h264_idr.h"

namespace kestrava {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An avcC record's head: version 1, profile, compatibility, level, then the length size less
// one in the low two bits of the fifth byte.
Bytes avcc(int length_size) {
  return {1, 0x64, 0x00, 0x1f, static_cast<std::uint8_t>(0xfc | (length_size - 1)), 0xe1, 0x00};
}

TEST(H264Idr, FoundInEitherFormAndNotPastALengthThatLies) {
  struct Case {
    const char* what;
    Bytes extradata, packet;
    bool idr;
  };
  const Case cases[] = {
      // Start codes (no avcC record: none, or extra data in start-code form itself).
      {"start code, IDR slice", {}, {0, 0, 1, 0x65, 0x88}, true},
      {"start code, other slice", {}, {0, 0, 1, 0x41, 0x9a}, false},
      {"parameter sets then IDR", {0, 0, 0, 1, 0x67}, {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x25, 0xb8}, true},
      {"start code cut off before its header", {}, {0x41, 0, 0, 1}, false},
      {"avcC record too short: start codes", {1, 0x64, 0, 0x1f, 0xff}, {0, 0, 1, 0x65}, true},
      {"empty packet", {}, {}, false},
      // Length prefixes.
      {"4-byte lengths, SEI then IDR", avcc(4), {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 1, 0x65}, true},
      {"4-byte lengths, other slice", avcc(4), {0, 0, 0, 2, 0x41, 0x9a}, false},
      {"2-byte lengths, IDR", avcc(2), {0, 1, 0x65}, true},
      {"1-byte lengths, IDR second", avcc(1), {1, 0x09, 1, 0x65}, true},
      // A start code inside a length-prefixed packet is payload, not a unit.
      {"start code bytes as payload", avcc(4), {0, 0, 0, 4, 0x41, 0, 0, 1, 0x65}, false},
      {"length past the end stops the search", avcc(4), {0, 0, 0, 9, 0x06, 0, 0, 0, 1, 0x65}, false},
      {"zero length stops the search", avcc(4), {0, 0, 0, 0, 0x06, 0, 0, 0, 1, 0x65}, false},
      {"prefix with no header byte", avcc(4), {0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(holds_h264_idr(c.packet, c.extradata), c.idr) << c.what;
}

}  // namespace
}  // namespace kestrava
