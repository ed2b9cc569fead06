// The film strip routes.
#include "thumbnailer/strip_routes.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/text_rules.h"
#include "platform/file_ops.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "tasks/task_frame.h"
#include "thumbnailer/strip_rules.h"
#include "thumbnailer/strip_task.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

// The ids named by "{id}.jpg" files of the strip folder; the temporary ".part" files and
// anything else are no strips.
std::unordered_set<std::int64_t> strip_file_ids() {
  std::unordered_set<std::int64_t> ids;
  for (const std::string& name : list_names(strip_dir())) {
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
    const std::string digits = name.substr(0, name.size() - 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const ParsedInt id = parse_int(digits);
    if (id.ok()) ids.insert(id.value);
  }
  return ids;
}

}  // namespace

LaunchReply start_strips(const Context& ctx) {
  return {started_reply(), [ctx] { generate_strips_task(ctx); }};
}

Json get_strips(const Context& ctx) {
  const std::unordered_set<std::int64_t> files = strip_file_ids();
  std::vector<Json> ids;
  if (!files.empty()) {
    UnitOfWork uow(ctx.db);
    // A strip left by a record that is gone or hidden stands for no shown video.
    uow.each_video_fields({VideoField::comment3}, [&](const VideoRow& row) {
      if (row.comment3 && *row.comment3 != kIgnoredMarker && files.count(row.id)) ids.emplace_back(static_cast<long long>(row.id));
    });
  }
  return Json::object({{"ids", Json::array(std::move(ids))}, {"frame_width", static_cast<long long>(kStripFrameWidth)}});
}

}  // namespace kestrava
