// The request target split into its decoded path and its query parameters.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava {

struct RequestTarget {
  std::string path;  // percent-decoded ('+' stays '+')
  std::vector<std::pair<std::string, std::string>> query;  // decoded, '+' as a blank, in order
};

// "%41" and "%u0041" are decoded; a '%' that starts neither stays as it is.
std::string decode_percent(std::string_view text, bool plus_is_blank);
RequestTarget split_target(std::string_view target);

}  // namespace kestrava
