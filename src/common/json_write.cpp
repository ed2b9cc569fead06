// Writing Json as text: the compact UTF-8 reply form and the pure-ASCII stored form, and the
// shortest round-trip text of a double that both use.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/json.h"
#include "common/utf8.h"

namespace kestrava {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned unit) {
  const char esc[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                       kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(esc, 6);
}

// Bytes that go out as they are in both forms: printable ASCII except the quote and the
// backslash. Everything else takes the slow path.
constexpr std::array<bool, 256> plain_bytes() {
  std::array<bool, 256> t{};
  for (int b = 0x20; b < 0x7F; ++b) t[b] = b != '"' && b != '\\';
  return t;
}
constexpr std::array<bool, 256> kPlain = plain_bytes();

void append_ascii_escape(std::string& out, unsigned char b) {
  switch (b) {
    case '"': out.append("\\\"", 2); return;
    case '\\': out.append("\\\\", 2); return;
    case '\n': out.append("\\n", 2); return;
    case '\r': out.append("\\r", 2); return;
    case '\t': out.append("\\t", 2); return;
    case '\b': out.append("\\b", 2); return;
    case '\f': out.append("\\f", 2); return;
    default: append_u_escape(out, b);
  }
}

}  // namespace

namespace {

// True when any of the eight bytes in `v` needs more than a copy: below 0x20, a quote, a
// backslash, a byte of a multi-byte sequence, or DEL when the output is ASCII only.
inline bool block_needs_care(std::uint64_t v, bool ascii_only) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & high; };
  std::uint64_t care = (v & high) | ((v - ones * 0x20) & ~v & high) | has_zero(v ^ (ones * '"')) |
                       has_zero(v ^ (ones * '\\'));
  if (ascii_only) care |= has_zero(v ^ (ones * 0x7F));
  return care != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s, bool ascii_only) {
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t block;
      std::memcpy(&block, bytes + i, 8);
      if (!block_needs_care(block, ascii_only)) {
        i += 8;
        continue;
      }
    }
    const unsigned char b = bytes[i];
    if (kPlain[b] || (b == 0x7F && !ascii_only)) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      out.append(s.data() + run, i - run);
      append_ascii_escape(out, b);
      run = ++i;
      continue;
    }
    std::size_t length = utf8_sequence_length(bytes + i, n - i);
    if (length != 0 && !ascii_only) {
      // Valid UTF-8 stays as it is; text in another script comes in long runs of it.
      do {
        i += length;
      } while (i < n && bytes[i] >= 0x80 && (length = utf8_sequence_length(bytes + i, n - i)) != 0);
      continue;
    }
    out.append(s.data() + run, i - run);
    if (length == 0) {
      // A reply must be valid UTF-8 and the stored form pure ASCII: a stray byte becomes U+FFFD.
      if (ascii_only) {
        append_u_escape(out, 0xFFFD);
      } else {
        out.append("\xEF\xBF\xBD", 3);
      }
      ++i;
    } else {
      std::size_t next = i;
      const char32_t c = next_code_point(s, next);
      if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        append_u_escape(out, 0xD800 + (v >> 10));
        append_u_escape(out, 0xDC00 + (v & 0x3FF));
      } else {
        append_u_escape(out, c);
      }
      i = next;
    }
    run = i;
  }
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

void append_float_text(std::string& out, double d) {
  if (std::isnan(d)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(d)) {
    out.append(d < 0 ? "-Infinity" : "Infinity");
    return;
  }
  // The shortest digits that read back to `d`, in the form d.ddde+XX.
  char buf[40];
  const char* end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;
  const char* p = buf;
  const char* e_pos = p;
  while (*e_pos != 'e') ++e_pos;
  int exponent = 0;
  for (const char* q = e_pos + 2; q < end; ++q) exponent = exponent * 10 + (*q - '0');
  if (e_pos[1] == '-') exponent = -exponent;
  if (exponent < -4 || exponent >= 16) {
    out.append(buf, static_cast<std::size_t>(end - buf));  // already the wanted form: 1e+16, 1.5e-05
    return;
  }
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[20];
  int count = 0;
  for (const char* q = p; q < e_pos; ++q) {
    if (*q != '.') digits[count++] = *q;
  }
  if (exponent < 0) {
    out.append("0.", 2);
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, count);
    return;
  }
  const int whole = exponent + 1;
  if (count <= whole) {
    out.append(digits, count);
    out.append(static_cast<std::size_t>(whole - count), '0');
    out.append(".0", 2);
  } else {
    out.append(digits, whole);
    out.push_back('.');
    out.append(digits + whole, count - whole);
  }
}

std::string float_text(double d) {
  std::string out;
  append_float_text(out, d);
  return out;
}

namespace {

struct Style {
  bool stored;  // stored form: ", " and ": ", ASCII only, non-finite numbers allowed
};

void write(std::string& out, const Json& j, Style style) {
  switch (j.kind()) {
    case Json::Kind::null: out.append("null"); return;
    case Json::Kind::boolean: out.append(j.as_bool() ? "true" : "false"); return;
    case Json::Kind::integer: {
      char buf[24];
      const char* end = std::to_chars(buf, buf + sizeof buf, j.as_int()).ptr;
      out.append(buf, static_cast<std::size_t>(end - buf));
      return;
    }
    case Json::Kind::big_integer:
    case Json::Kind::raw: out.append(j.as_string()); return;
    case Json::Kind::number:
      if (!style.stored && !std::isfinite(j.as_number())) {
        throw std::invalid_argument("a reply cannot carry the number " + float_text(j.as_number()));
      }
      append_float_text(out, j.as_number());
      return;
    case Json::Kind::string: append_json_string(out, j.as_string(), style.stored); return;
    case Json::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& item : j.items()) {
        if (!first) style.stored ? out.append(", ", 2) : out.append(",", 1);
        first = false;
        write(out, item, style);
      }
      out.push_back(']');
      return;
    }
    case Json::Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const Json::Member& m : j.members()) {
        if (!first) style.stored ? out.append(", ", 2) : out.append(",", 1);
        first = false;
        append_json_string(out, m.first, style.stored);
        style.stored ? out.append(": ", 2) : out.append(":", 1);
        write(out, m.second, style);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string to_reply_json(const Json& value) {
  std::string out;
  write(out, value, Style{false});
  return out;
}

std::string to_stored_json(const Json& value) {
  std::string out;
  write(out, value, Style{true});
  return out;
}

}  // namespace kestrava
