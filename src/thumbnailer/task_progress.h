// Texts and rules the two thumbnail tasks share while they work through their targets.
#pragma once

#include <cstddef>
#include <string>

namespace kestrava {

// "{i} / {total} 件", the status text of target i (from 1).
inline std::string target_count_text(std::size_t i, std::size_t total) {
  return std::to_string(i) + " / " + std::to_string(total) + " 件";
}

// A progress line goes out after every 10th target and after the last.
inline bool progress_line_due(std::size_t i, std::size_t total) { return i % 10 == 0 || i == total; }

}  // namespace kestrava
