// The film strip's times, frame height and qualities.
#include "thumbnailer/strip_rules.h"

#include <cmath>

namespace kestrava {

std::vector<double> strip_times(double duration, int frames) {
  std::vector<double> times;
  if (!(duration > 0) || !std::isfinite(duration) || frames < 1) return times;
  times.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) times.push_back(duration * (2.0 * i + 1.0) / (2.0 * frames));
  return times;
}

int strip_frame_height(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const double exact = static_cast<double>(kStripFrameWidth) * height / width;
  const int even = static_cast<int>(std::lround(exact / 2.0)) * 2;
  return even < 2 ? 2 : even;
}

const std::vector<int>& strip_qualities() {
  static const std::vector<int> qualities = {80, 70, 60, 50, 40, 30, 20};
  return qualities;
}

}  // namespace kestrava
