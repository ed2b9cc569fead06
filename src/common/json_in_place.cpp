// The in-place JSON cursor: RFC 8259's grammar, strict UTF-8 inside strings.
#include "common/json_in_place.h"

#include <limits>

#include "common/utf8.h"

namespace kestrava {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `at` of `text`; -1 when they are not there.
long hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int h = hex_value(text[at + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The raw body of a string starting after its opening quote at `from`: where its closing
// quote lies, and whether it holds an escape; nullopt when it is no valid string (a control
// character, an escape that is not JSON's, bytes that are not UTF-8, no closing quote).
struct RawString {
  std::size_t end = 0;  // the closing quote
  bool escaped = false;
};

std::optional<RawString> scan_string(std::string_view text, std::size_t from) {
  RawString out;
  std::size_t i = from;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      out.end = i;
      return out;
    }
    if (c < 0x20) return std::nullopt;
    if (c == '\\') {
      out.escaped = true;
      if (i + 1 >= text.size()) return std::nullopt;
      const char e = text[i + 1];
      if (e == 'u') {
        const long unit = hex4(text, i + 2);
        if (unit < 0) return std::nullopt;
        i += 6;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a low half alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (i + 1 >= text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
          const long low = hex4(text, i + 2);
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          i += 6;
        }
        continue;
      }
      if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') return std::nullopt;
      i += 2;
      continue;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i);
    if (n == 0) return std::nullopt;
    i += n;
  }
  return std::nullopt;
}

// The decoded text of a raw string body already checked by scan_string.
std::string decode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '\\') {
      out += raw[i++];
      continue;
    }
    const char e = raw[i + 1];
    if (e != 'u') {
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += e; break;  // '"', '\\', '/'
      }
      i += 2;
      continue;
    }
    char32_t cp = static_cast<char32_t>(hex4(raw, i + 2));
    i += 6;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const auto low = static_cast<char32_t>(hex4(raw, i + 2));
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace

void JsonInPlace::skip_space() {
  while (at_ < text_.size() && is_space(text_[at_])) ++at_;
}

bool JsonInPlace::take(char c) {
  skip_space();
  if (at_ >= text_.size() || text_[at_] != c) return false;
  ++at_;
  return true;
}

bool JsonInPlace::at_end() {
  skip_space();
  return at_ == text_.size();
}

std::optional<std::string_view> JsonInPlace::string(std::deque<std::string>& decoded) {
  if (!take('"')) return std::nullopt;
  const std::optional<RawString> raw = scan_string(text_, at_);
  if (!raw) return std::nullopt;
  const std::string_view body = text_.substr(at_, raw->end - at_);
  at_ = raw->end + 1;
  if (!raw->escaped) return body;
  decoded.push_back(decode(body));
  return std::string_view(decoded.back());
}

std::optional<std::int64_t> JsonInPlace::plain_integer() {
  skip_space();
  std::size_t i = at_;
  const bool negative = i < text_.size() && text_[i] == '-';
  if (negative) ++i;
  const std::size_t digits_from = i;
  while (i < text_.size() && is_digit(text_[i])) ++i;
  const std::size_t digits = i - digits_from;
  // JSON has no leading zeros; more than 18 digits may not fit, and a fraction or an
  // exponent is a number the full reader takes its own way: none of these is read here.
  if (digits == 0 || digits > 18 || (digits > 1 && text_[digits_from] == '0')) return std::nullopt;
  if (i < text_.size() && (text_[i] == '.' || text_[i] == 'e' || text_[i] == 'E')) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t k = digits_from; k < i; ++k) value = value * 10 + (text_[k] - '0');
  at_ = i;
  return negative ? -value : value;
}

bool JsonInPlace::skip_string() {
  const std::optional<RawString> raw = scan_string(text_, at_ + 1);
  if (!raw) return false;
  at_ = raw->end + 1;
  return true;
}

bool JsonInPlace::skip_number() {
  std::size_t i = at_;
  if (i < text_.size() && text_[i] == '-') ++i;
  if (i >= text_.size() || !is_digit(text_[i])) return false;
  if (text_[i] == '0') ++i;
  else while (i < text_.size() && is_digit(text_[i])) ++i;
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (i >= text_.size() || !is_digit(text_[i])) return false;
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (i >= text_.size() || !is_digit(text_[i])) return false;
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  at_ = i;
  return true;
}

bool JsonInPlace::skip_word(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) return false;
  at_ += word.size();
  return true;
}

bool JsonInPlace::skip_value(std::size_t depth) {
  skip_space();
  if (at_ >= text_.size()) return false;
  const char c = text_[at_];
  if (c == '"') return skip_string();
  if (c == '-' || is_digit(c)) return skip_number();
  if (c == 't') return skip_word("true");
  if (c == 'f') return skip_word("false");
  if (c == 'n') return skip_word("null");
  if (c != '[' && c != '{') return false;
  if (depth == 0) return false;
  const char close = c == '[' ? ']' : '}';
  ++at_;
  if (take(close)) return true;
  for (;;) {
    if (close == '}') {
      skip_space();
      if (at_ >= text_.size() || text_[at_] != '"' || !skip_string() || !take(':')) return false;
    }
    if (!skip_value(depth - 1)) return false;
    if (take(close)) return true;
    if (!take(',')) return false;
  }
}

}  // namespace kestrava
