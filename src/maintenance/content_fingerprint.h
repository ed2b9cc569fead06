// A file's content fingerprint: what tells a file from another of the same size and
// modification time, read only where those already match (a move or a remembered entry),
// so that a scan of files no record resembles reads nothing more than their status.
#pragma once

#include <optional>
#include <string>

namespace kestrava {

// Bytes read from each end of the file.
inline constexpr std::size_t kFingerprintSpan = 64 * 1024;

// "{size}:{hash}" — the file's size in bytes and a 64-bit FNV-1a hash, in 16 hexadecimal
// digits, of its first and last kFingerprintSpan bytes (the whole file once when it is no
// longer than both spans). nullopt when it is no regular file, or cannot be opened or read to
// those ends.
std::optional<std::string> content_fingerprint(const std::string& path);

}  // namespace kestrava
