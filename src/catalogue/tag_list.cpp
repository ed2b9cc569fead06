// Reading and writing the tag list text of a video's tags field.
#include "catalogue/tag_list.h"

#include <algorithm>

#include "common/text_rules.h"

namespace kestrava {

// Converts between comma-separated tag text and a list of items. The overloads all end in the
// string_view reader, which trims each item, and the writer joins them with a comma and a space.
// Reading and then writing therefore gives the normal form: " a ,b" becomes "a, b".
std::vector<std::string> read_tag_list(const std::optional<std::string>& text) {
  if (!text) return {};
  return read_tag_list(std::string_view(*text));
}

std::vector<std::string> read_tag_list(std::string_view text) {
  std::vector<std::string> items;
  // Without this, empty text would read as one empty item, and adding "x" to it would give ", x".
  if (text.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      // The rest after the last comma counts even when empty: "a," gives "a" and an empty item.
      items.push_back(trim(text.substr(start)));
      return items;
    }
    items.push_back(trim(text.substr(start, comma - start)));
    start = comma + 1;
  }
}

// Without this overload a std::string argument would be ambiguous, as it converts equally well to
// optional and to string_view.
std::vector<std::string> read_tag_list(const std::string& text) {
  return read_tag_list(std::string_view(text));
}

std::vector<std::string> read_tag_list(const char* text) {
  return read_tag_list(std::string_view(text == nullptr ? "" : text));
}

std::string write_tag_list(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(items[i]);
  }
  return out;  // one empty item, like no items, gives the empty text
}

std::string normalise_tags(std::string_view text) { return write_tag_list(read_tag_list(text)); }

std::optional<std::string> with_tag_added(const std::optional<std::string>& tags,
                                          const std::string& tag) {
  std::vector<std::string> items = read_tag_list(tags);
  // The match is exact and case-sensitive; nullopt tells the caller that the tag is already there.
  if (std::find(items.begin(), items.end(), tag) != items.end()) return std::nullopt;
  items.push_back(tag);
  return write_tag_list(items);
}

}  // namespace kestrava
