// The multipart/form-data reader.
#include "host/multipart.h"

#include "common/text_rules.h"

namespace kestrava {
namespace {

// Cuts a form body into its parts, or gives nullopt for a form it cannot follow. parse_multipart
// takes the boundary from the content type with parameter, which also reads each part's name and
// filename. A first pass only records where each content lies; a second empties body once the
// whole form has been accepted, so a refusal leaves it untouched.
std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of parameter `name` in a header value like `form-data; name="file"`.
std::optional<std::string> parameter(std::string_view value, std::string_view name) {
  std::size_t at = 0;
  while (at < value.size()) {
    std::size_t semi = value.find(';', at);
    bool quoted_inside = false;
    // A quoted value may hold a ';'.
    for (std::size_t i = at; i < value.size(); ++i) {
      // In form-data; name="a;b" the first item ends at index 9; the second ';' falls between
      // quotes, so that item runs to the end.
      if (value[i] == '"') quoted_inside = !quoted_inside;
      if (value[i] == ';' && !quoted_inside) {
        semi = i;
        break;
      }
      if (i + 1 == value.size()) semi = std::string_view::npos;
    }
    const std::string_view item = strip_blanks(value.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at));
    const std::size_t eq = item.find('=');
    // Only the parameter's name is lowered, so `name` must come in lower case; the value keeps its
    // case.
    if (eq != std::string_view::npos && ascii_lower(strip_blanks(item.substr(0, eq))) == name) {
      std::string_view v = strip_blanks(item.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return std::string(v);
    }
    if (semi == std::string_view::npos) break;
    at = semi + 1;
  }
  return std::nullopt;
}

}  // namespace

bool is_multipart_form(std::string_view content_type) {
  return ascii_lower(strip_blanks(content_type.substr(0, content_type.find(';')))) == "multipart/form-data";
}

std::optional<std::vector<UploadPart>> parse_multipart(std::string_view content_type, std::string& body) {
  const auto boundary = parameter(content_type, "boundary");
  if (!boundary || boundary->empty()) return std::nullopt;
  const std::string dash = "--" + *boundary;
  // The line break before a boundary belongs to the delimiter, not to the content. The first
  // boundary has none before it, so it is matched by dash at the very start of the body.
  const std::string delimiter = "\r\n" + dash;
  std::vector<UploadPart> parts;
  const std::string_view text(body);
  if (text.compare(0, dash.size(), dash) != 0) return std::nullopt;
  std::size_t at = dash.size();
  // Parts are cut from the back of the body so that its memory goes as they are taken.
  struct Span {
    UploadPart part;
    std::size_t begin, end;
  };
  std::vector<Span> spans;
  for (;;) {
    if (text.compare(at, 2, "--") == 0) break;  // the closing delimiter
    if (text.compare(at, 2, "\r\n") != 0) return std::nullopt;
    at += 2;
    const std::size_t head_end = text.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return std::nullopt;
    UploadPart part;
    // The last header's line break is the first half of the blank line at head_end, so the walk
    // stops at head_end + 2.
    for (std::size_t line = at; line < head_end + 2;) {
      const std::size_t eol = text.find("\r\n", line);
      const std::string_view header = text.substr(line, eol - line);
      line = eol + 2;
      const std::size_t colon = header.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string name = ascii_lower(strip_blanks(header.substr(0, colon)));
      const std::string_view value = strip_blanks(header.substr(colon + 1));
      if (name == "content-disposition") {
        part.name = parameter(value, "name").value_or("");
        part.filename = parameter(value, "filename").value_or("");
      } else if (name == "content-type") {
        part.content_type = std::string(value);
      }
    }
    const std::size_t begin = head_end + 4;
    const std::size_t end = text.find(delimiter, begin);
    if (end == std::string_view::npos) return std::nullopt;
    spans.push_back({std::move(part), begin, end});
    at = end + delimiter.size();
  }
  // Resizing to begin drops this part and what follows, while earlier offsets stay valid: with
  // contents at 40-90 and 150-400, the second is copied, body cut to 150, then the first copied
  // and body cut to 40.
  for (std::size_t i = spans.size(); i-- > 0;) {
    spans[i].part.content = body.substr(spans[i].begin, spans[i].end - spans[i].begin);
    body.resize(spans[i].begin);
    body.shrink_to_fit();
  }
  body.clear();
  body.shrink_to_fit();
  for (auto& s : spans) parts.push_back(std::move(s.part));
  return parts;
}

}  // namespace kestrava
