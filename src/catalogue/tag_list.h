// The tag list format of the tags field, shared by every part that reads or changes tags.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// Empty or null text: no items. Otherwise split at every "," and trim each piece; empty
// pieces and duplicates stay, in order.
std::vector<std::string> read_tag_list(const std::optional<std::string>& text);
std::vector<std::string> read_tag_list(std::string_view text);
// These two settle which of the above a std::string or a literal goes to.
std::vector<std::string> read_tag_list(const std::string& text);
std::vector<std::string> read_tag_list(const char* text);
// Items joined with ", "; the empty list, or one empty item, gives the empty text.
std::string write_tag_list(const std::vector<std::string>& items);
// read then write.
std::string normalise_tags(std::string_view text);

// The one rule of adding a tag: appends `tag` to the list `tags` unless an item equals it.
// The list in normalised form, or nullopt when it already holds the tag (nothing to write).
std::optional<std::string> with_tag_added(const std::optional<std::string>& tags,
                                          const std::string& tag);

inline constexpr const char* kAutoTagPrefix = "人物_";

}  // namespace kestrava
