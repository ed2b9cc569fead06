// The tags_batch body as views of its texts, so that a body holding one huge text is read
// and stored without a copy of that text: read where it lies in the request's body, or, for a
// body the in-place reader does not take, viewed from the record the body binder made.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/requests.h"

namespace kestrava {

struct TagsBatchView {
  // In the body's order; the texts are views of the body (or of `decoded`, or of the bound
  // record), valid while that lives.
  std::vector<std::pair<std::int64_t, std::string_view>> changes;
  std::deque<std::string> decoded;  // texts that were written with escapes, decoded
};

// The body {"changes": [{"video_id": n, "tags": text}, …]} read where it lies. Takes exactly
// what the body binder takes for TagsBatch with the same values, but only in its plain form:
// nullopt for anything else (a fault, a repeated or escaped member name, an id with a fraction
// or beyond 18 digits, …), which the binder then reads and tells.
std::optional<TagsBatchView> read_tags_batch_in_place(std::string_view json);

// The views of a bound TagsBatch (valid while `batch` lives).
TagsBatchView view_of(const TagsBatch& batch);

}  // namespace kestrava
