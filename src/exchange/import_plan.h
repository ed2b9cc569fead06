// What a tag export file, edited or not, asks of the catalogue, read once without copying its
// texts, and what storing it would change record by record: the part that the import, its
// preview and its undo share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/json.h"
#include "common/reply.h"
#include "store/records.h"

namespace kestrava {

class UnitOfWork;

// What the records that name one video ask for, in file order: the tags of the last of them
// (trimmed) and the last star that parses (clamped to 0-5; none: the star stays).
struct Wanted {
  std::string_view tags;  // into the file's text, or into `own` where the text was put together
  std::string own;
  std::optional<std::int64_t> star_count;
  std::int64_t records = 0;  // how many records named the video
};

// An import file read whole. The views of `wanted` point into the upload or into the entries'
// own texts, so the upload must outlive it, and it must not be copied or moved once read.
// A Shift_JIS file is read as it lies and only the fields used are decoded, so that no
// decoded copy of the whole text is ever held.
struct ImportFile {
  bool from_shift_jis = false;
  std::int64_t records = 0;     // records that name a video by an integer id
  std::unordered_map<std::int64_t, Wanted> wanted;
};

// Reads `upload` into `file`. Nothing, or the reply that refuses the file: the encoding or
// the format error for an undecodable text or an unusable header, "エラーが発生しました: …"
// for a fault after the header (malformed text, an id beyond 64 bits).
std::optional<Json> read_import_file(const Upload& upload, ImportFile& file);

// What an import stores in one video: a field that is absent stays as it is.
struct Decision {
  std::optional<std::string_view> tags;
  std::optional<std::int64_t> star_count;
  bool changes() const { return tags || star_count; }
};

// The one decision per record, seeing what is stored: the wanted tags unless the stored text
// stays (the same text, or from a Shift_JIS file the same but for the code page 932 pairs),
// the wanted star unless it equals the stored one.
Decision decide(const VideoRow& stored, const Wanted& wanted, const ImportFile& file);

// For each video in the catalogue that the file names, in id order, its stored row (id, tags,
// star_count, and filename when `with_filename`), what the file asks and the decision. Reads
// only those columns. The number of named ids with no video.
std::int64_t each_decision(UnitOfWork& uow, const ImportFile& file, bool with_filename,
                           const std::function<void(const VideoRow&, const Wanted&, const Decision&)>& visit);

}  // namespace kestrava
