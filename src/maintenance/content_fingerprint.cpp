// Content fingerprints from the two ends of a file.
#include "maintenance/content_fingerprint.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "common/path_text.h"
#include "platform/file_stat.h"

namespace kestrava {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void mix(std::uint64_t& hash, const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= kFnvPrime;
  }
}

// Reads exactly `n` bytes at `offset` into `buf`; false when the file ends or fails before.
bool read_at(std::ifstream& in, std::uint64_t offset, std::size_t n, std::vector<char>& buf) {
  buf.resize(n);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(buf.data(), static_cast<std::streamsize>(n));
  return in && static_cast<std::size_t>(in.gcount()) == n;
}

}  // namespace

std::optional<std::string> content_fingerprint(const std::string& path) {
  // Only a regular file is opened: a FIFO under a video's name would hold the reader forever.
  if (!stat_file(path).regular) return std::nullopt;
  try {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return std::nullopt;
    const std::uint64_t size = static_cast<std::uint64_t>(end);
    std::uint64_t hash = kFnvOffset;
    std::vector<char> buf;
    if (size <= 2 * kFingerprintSpan) {
      if (!read_at(in, 0, static_cast<std::size_t>(size), buf)) return std::nullopt;
      mix(hash, buf.data(), buf.size());
    } else {
      if (!read_at(in, 0, kFingerprintSpan, buf)) return std::nullopt;
      mix(hash, buf.data(), buf.size());
      if (!read_at(in, size - kFingerprintSpan, kFingerprintSpan, buf)) return std::nullopt;
      mix(hash, buf.data(), buf.size());
    }
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return std::string(text);
  } catch (...) {
    return std::nullopt;  // a name that cannot be converted, or memory for the span
  }
}

}  // namespace kestrava
