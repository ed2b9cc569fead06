// The tag editors: set one video's list, add or remove one tag on many videos, rename a tag
// with its sub-tags everywhere, clear auto tags or all tags, set many videos' lists at once.
// One commit per request.
#include "catalogue/tag_routes.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/tag_list.h"
#include "common/reply.h"
#include "common/text_rules.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace kestrava {
namespace {

// Adding and removing look records up in slices of this many ids, in request order; a record
// named in two slices is handled once per slice.
constexpr std::size_t kSlice = 900;

template <class Fn>
void for_each_slice(UnitOfWork& uow, const IdList& ids, Fn&& handle) {
  for (std::size_t start = 0; start < ids.size(); start += kSlice) {
    const std::size_t end = std::min(ids.size(), start + kSlice);
    IdList slice(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.begin() + static_cast<std::ptrdiff_t>(end));
    for (Video& v : uow.videos_by_ids(slice)) handle(v);
  }
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The rename of one item: {old} -> {new}, "{old}/{rest}" -> "{new}/{rest}", else unchanged.
bool rename_item(std::string& item, const std::string& old_tag, const std::string& new_tag) {
  if (item == old_tag) {
    item = new_tag;
    return true;
  }
  if (item.size() > old_tag.size() && starts_with(item, old_tag) && item[old_tag.size()] == '/') {
    item = new_tag + item.substr(old_tag.size());
    return true;
  }
  return false;
}

}  // namespace

Json update_tags(const Context& ctx, std::int64_t video_id, const TagUpdate& body) {
  UnitOfWork uow(ctx.db);
  if (auto v = uow.find_video(video_id)) {
    v->set_tags(body.tags);  // exactly as received
    uow.commit();
  }
  return success_reply();
}

Json bulk_update_tags(const Context& ctx, const BulkTagUpdate& body) {
  const std::string tag = trim(body.tag);
  UnitOfWork uow(ctx.db);
  for_each_slice(uow, body.video_ids, [&](Video& v) {
    if (std::optional<std::string> tags = with_tag_added(v.tags(), tag)) v.set_tags(*tags);
  });
  uow.commit();
  return success_reply();
}

Json bulk_remove_tags(const Context& ctx, const BulkTagUpdate& body) {
  const std::string tag = trim(body.tag);
  UnitOfWork uow(ctx.db);
  for_each_slice(uow, body.video_ids, [&](Video& v) {
    std::vector<std::string> items = read_tag_list(v.tags());
    auto it = std::find(items.begin(), items.end(), tag);
    if (it == items.end()) return;
    items.erase(it);
    v.set_tags(write_tag_list(items));
  });
  uow.commit();
  return success_reply();
}

Json rename_tag(const Context& ctx, const RenameTagRequest& body) {
  const std::string old_tag = trim(body.old_tag);
  const std::string new_tag = trim(body.new_tag);
  UnitOfWork uow(ctx.db);
  // LIKE only narrows the candidates (wildcards and ASCII case widen them); the item test
  // below alone decides what changes.
  for (Video& v : uow.videos_with_tags_like(old_tag)) {
    const auto& text = v.tags();
    if (!text || text->empty()) continue;
    std::vector<std::string> items = read_tag_list(*text);
    bool matched = false;
    for (std::string& item : items) matched = rename_item(item, old_tag, new_tag) || matched;
    if (!matched) continue;
    // Duplicates merge into one item, first occurrence kept in place.
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (std::string& item : items)
      if (seen.insert(item).second) distinct.push_back(std::move(item));
    v.set_tags(write_tag_list(distinct));
  }
  uow.commit();
  return success_reply();
}

Json clear_auto_tags(const Context& ctx, const DeleteRequest& body) {
  UnitOfWork uow(ctx.db);
  for (Video& v : uow.videos_by_ids(body.video_ids)) {
    const auto& text = v.tags();
    if (!text || text->empty()) continue;
    std::vector<std::string> kept;
    for (std::string& item : read_tag_list(*text))
      if (!starts_with(item, kAutoTagPrefix)) kept.push_back(std::move(item));
    v.set_tags(write_tag_list(kept));  // written even without auto tags: the normalised form
  }
  uow.commit();
  return success_reply();
}

Json clear_all_tags(const Context& ctx, const DeleteRequest& body) {
  UnitOfWork uow(ctx.db);
  for (Video& v : uow.videos_by_ids(body.video_ids)) v.set_tags(std::string());
  uow.commit();
  return success_reply();
}

// Each text exactly as received, as the single route keeps it; unknown ids are passed over,
// as bulk stars pass them over. The whole batch is written in one commit, so a failure fails
// the request and no text changes.
Json set_tags_batch(const Context& ctx, const TagsBatchView& body) {
  UnitOfWork uow(ctx.db);
  uow.set_tags_in_place(body.changes);  // the views stay valid through the commit
  uow.commit();
  return success_reply();
}

Json set_tags_batch(const Context& ctx, const TagsBatch& body) { return set_tags_batch(ctx, view_of(body)); }

}  // namespace kestrava
