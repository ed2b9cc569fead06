// The IDR test over H.264 packets in either of the forms containers store them.
#include "thumbnailer/h264_idr.h"

namespace kestrava {
namespace {

constexpr std::uint8_t kIdrSlice = 5;

bool is_idr_header(std::uint8_t nal_header) { return (nal_header & 0x1f) == kIdrSlice; }

}  // namespace

bool holds_h264_idr(std::span<const std::uint8_t> packet, std::span<const std::uint8_t> extradata) {
  const std::uint8_t* d = packet.data();
  const int n = static_cast<int>(packet.size());
  if (extradata.size() >= 7 && extradata[0] == 1) {
    // avcC: the low two bits of its fifth byte are the length prefix's size less one.
    const int len_size = (extradata[4] & 3) + 1;
    for (int off = 0; off + len_size < n;) {
      std::uint32_t len = 0;
      for (int i = 0; i < len_size; ++i) len = (len << 8) | d[off + i];
      if (is_idr_header(d[off + len_size])) return true;
      if (len == 0 || len > static_cast<std::uint32_t>(n - off - len_size)) break;
      off += len_size + static_cast<int>(len);
    }
    return false;
  }
  for (int i = 0; i + 3 < n; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && is_idr_header(d[i + 3])) return true;
  }
  return false;
}

}  // namespace kestrava
