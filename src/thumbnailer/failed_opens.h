// What the generation and the rebuild do with a file that did not open, and the counts
// their last lines tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrava {

class UnitOfWork;

// Logs "  開けません: {path}: {reason}" and remembers the file with the size and time it has
// now (open_failures.h), committed at once, so that the next run passes it over until it
// changes.
void remember_failed_open(UnitOfWork& uow, std::int64_t id, const std::string& path, const std::string& reason);

// What a sampling task did, for its last lines.
struct SamplingCounts {
  std::size_t made = 0;
  std::size_t not_opened = 0;
  std::size_t missing = 0;
  std::size_t complete = 0;
};

// "  作成: 12件 / 開けません: 1件 / ファイルなし: 3件 / 作成済み: 80件"
std::string counts_line(const SamplingCounts& counts);

}  // namespace kestrava
