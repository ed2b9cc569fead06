// The film strip's rules as plain arithmetic: when its frames are taken, how tall they are,
// and the JPEG qualities tried to keep a strip within its size bound.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrava {

inline constexpr int kStripFrameWidth = 160;
// A strip larger than this is encoded again at the next lower quality.
inline constexpr std::size_t kStripMaxBytes = 150 * 1024;

// The times, in seconds from the start, of `frames` frames evenly spaced over `duration`: the
// middle of each of `frames` equal parts, so that neither the first picture (often black)
// nor the very end is taken. Empty when the duration is unknown (0, negative, not finite)
// or frames < 1.
std::vector<double> strip_times(double duration, int frames);

// A frame of width x height scaled to the strip's width keeps its aspect, rounded to the
// nearest even height (JPEG's chroma blocks), at least 2; 0 when a side is not positive.
int strip_frame_height(int width, int height);

// The JPEG qualities tried in turn, best first, until a strip fits kStripMaxBytes; the last is
// kept whatever its size.
const std::vector<int>& strip_qualities();

}  // namespace kestrava
