// The facts of a frame set, gathered by the sampler's hooks.
#include "thumbnailer/set_facts.h"

#include "store/unit_of_work.h"
#include "store/video_hashes.h"
#include "store/video_media.h"

namespace kestrava {

// Turns what the sampler reports into rows for the side tables: the hooks fill media_ and hashes_
// while frames are decoded, and store_with, called after sampling, queues the writes as commit
// steps from what has been gathered by then.
StoredMedia stored_media_of(std::int64_t id, const MediaInfo& media) {
  StoredMedia row;
  row.video_id = id;
  if (media.width > 0) row.width = media.width;
  if (media.height > 0) row.height = media.height;
  if (media.fps > 0) row.fps = media.fps;
  if (!media.codec.empty()) row.codec = media.codec;
  if (media.bit_rate > 0) row.bit_rate = media.bit_rate;
  return row;
}

SampleHooks SetFacts::hooks() {
  SampleHooks h;
  h.on_media = [this](std::int64_t, const MediaInfo& media) { media_ = media; };
  h.on_frame = [this](std::int64_t, int n, const cv::Mat& frame) { hashes_.add(n, frame); };
  return h;
}

void SetFacts::store_with(UnitOfWork& uow, std::int64_t id, FactsKept kept, std::optional<double> duration) const {
  if (media_) {
    save_media_info(uow, stored_media_of(id, *media_));
  }
  if (kept == FactsKept::media_only) return;
  if (auto row = hashes_.row(id, duration)) {
    save_frame_hashes(uow, *row);
  }
}

}  // namespace kestrava
