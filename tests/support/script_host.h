// How Windows Script Host reads a script file's bytes: after the UTF-16LE byte order mark as
// UTF-16LE, otherwise in the ANSI code page, where only ASCII reads the same in every code page.
#pragma once

#include <optional>
#include <string>

namespace kestrava::testing {

// The script's text as UTF-8, or nullopt when its reading depends on the ANSI code page (bytes
// above ASCII without a mark) or its UTF-16 is broken (odd length, a lone surrogate).
inline std::optional<std::string> script_host_text(const std::string& bytes) {
  if (!bytes.starts_with("\xFF\xFE")) {
    for (char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return bytes;
  }
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    const auto unit = [&bytes](std::size_t at) {
      return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const char32_t u = unit(i);
    if (u >= 0xDC00 && u < 0xE000) return std::nullopt;
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace kestrava::testing
