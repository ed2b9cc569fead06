// Reading the tags_batch body in place, and the view of a bound one.
#include "catalogue/tags_batch_view.h"

#include "common/json_in_place.h"

namespace kestrava {

namespace {

// The full reader nests at most this deep: the in-place reader takes no deeper value either.
constexpr std::size_t kMaxDepth = 1000;

// A member name without escapes (a name with one is left to the full reader).
std::optional<std::string_view> plain_name(JsonInPlace& in) {
  std::deque<std::string> decoded;
  std::optional<std::string_view> name = in.string(decoded);
  if (!name || !decoded.empty()) return std::nullopt;
  return name;
}

// One change object; the cursor stands after its "{". `depth`: the containers around it.
bool read_change(JsonInPlace& in, TagsBatchView& out, std::size_t depth) {
  std::optional<std::int64_t> id;
  std::optional<std::string_view> tags;
  if (!in.take('}')) {
    do {
      const std::optional<std::string_view> name = plain_name(in);
      if (!name || !in.take(':')) return false;
      if (*name == "video_id") {
        if (id) return false;
        id = in.plain_integer();
        if (!id) return false;
      } else if (*name == "tags") {
        if (tags) return false;
        tags = in.string(out.decoded);
        if (!tags) return false;
      } else if (!in.skip_value(kMaxDepth - depth)) {
        return false;
      }
    } while (in.take(','));
    if (!in.take('}')) return false;
  }
  if (!id || !tags) return false;
  out.changes.emplace_back(*id, *tags);
  return true;
}

bool read_changes(JsonInPlace& in, TagsBatchView& out) {
  if (!in.take('[')) return false;
  if (in.take(']')) return true;
  do {
    if (!in.take('{') || !read_change(in, out, 3)) return false;
  } while (in.take(','));
  return in.take(']');
}

}  // namespace

std::optional<TagsBatchView> read_tags_batch_in_place(std::string_view json) {
  JsonInPlace in(json);
  TagsBatchView out;
  bool seen = false;
  if (!in.take('{')) return std::nullopt;
  if (!in.take('}')) {
    do {
      const std::optional<std::string_view> name = plain_name(in);
      if (!name || !in.take(':')) return std::nullopt;
      if (*name == "changes") {
        if (seen || !read_changes(in, out)) return std::nullopt;
        seen = true;
      } else if (!in.skip_value(kMaxDepth - 1)) {
        return std::nullopt;
      }
    } while (in.take(','));
    if (!in.take('}')) return std::nullopt;
  }
  if (!seen || !in.at_end()) return std::nullopt;
  return out;
}

TagsBatchView view_of(const TagsBatch& batch) {
  TagsBatchView out;
  out.changes.reserve(batch.changes.size());
  for (const TagsChange& change : batch.changes) out.changes.emplace_back(change.video_id, change.tags);
  return out;
}

}  // namespace kestrava
