// The film strip's frame count, kept in the settings table beside the three settings of the
// settings route (which neither shows nor changes it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrava {

class UnitOfWork;

inline constexpr const char* kStripFramesKey = "STRIP_FRAMES";
inline constexpr std::int64_t kDefaultStripFrames = 24;
inline constexpr std::int64_t kMinStripFrames = 8;
inline constexpr std::int64_t kMaxStripFrames = 64;

// STRIP_FRAMES parsed as an integer; 24 when absent, not integer text or outside 8..64 (a
// value written by hand never makes a strip of an unbounded width).
std::int64_t get_strip_frames(UnitOfWork& uow);

// Why `frames` may not be stored, in the user's words; nullopt when it lies in 8..64.
std::optional<std::string> strip_frames_refusal(std::int64_t frames);

}  // namespace kestrava
