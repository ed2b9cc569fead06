// The two-byte part of Shift_JIS: the JIS X 0208 table, as two parallel arrays sorted by code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrava {

// kJis0208Codes[i] (lead byte << 8 | trail byte) decodes to kJis0208CodePoints[i].
// Codes ascend strictly; every code point lies in the Basic Multilingual Plane.
extern const std::size_t kJis0208Size;
extern const std::uint16_t kJis0208Codes[];
extern const std::uint16_t kJis0208CodePoints[];

}  // namespace kestrava
