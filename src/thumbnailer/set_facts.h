// What making a frame set learns beyond its images: the perceptual hashes of the five decoded
// frames (for the duplicate finder) and what the file is (size, rate, codec, bit rate). Both
// are stored in their side tables in the same commit as the record they belong to.
#pragma once

#include <cstdint>
#include <optional>

#include "thumbnailer/frame_hashes.h"
#include "thumbnailer/frame_sampler.h"

namespace kestrava {

class UnitOfWork;
struct StoredMedia;

// The media row of record `id`: what is unknown (0, empty) is left null.
StoredMedia stored_media_of(std::int64_t id, const MediaInfo& media);

enum class FactsKept { all, media_only };

class SetFacts {
 public:
  // Hooks for the sampler that feed this record's facts; valid while this object lives.
  SampleHooks hooks();
  // Adds to the next commit of `uow`: the media row once the file was read, and (with
  // FactsKept::all) the hash row when all five frames came, with `duration` in seconds when known.
  void store_with(UnitOfWork& uow, std::int64_t id, FactsKept kept, std::optional<double> duration) const;

 private:
  FrameHashCollector hashes_;
  std::optional<MediaInfo> media_;
};

}  // namespace kestrava
