// Whether an H.264 packet holds an IDR picture: past one, no later frame refers to anything
// before it, so decoding on across it gives what a seek to it would give.
#pragma once

#include <cstdint>
#include <span>

namespace kestrava {

// True when a NAL unit of type 5 (an IDR slice) is in the packet. The form is told by the
// stream's extra data as the demuxer gives it: an avcC record (its first byte 1, at least 7
// bytes) means units prefixed by their length in 1 to 4 bytes, anything else means units
// behind 00 00 01 start codes. A length that runs past the packet ends the search.
bool holds_h264_idr(std::span<const std::uint8_t> packet, std::span<const std::uint8_t> extradata);

}  // namespace kestrava
