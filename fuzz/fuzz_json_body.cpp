// Fuzz target: JSON bodies. Parsing never crashes; the stored form of a parsed object reads
// back to the same value; binding to every request record either fits or collects faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/requests.h"
#include "common/json.h"
#include "host/body_binder.h"
#include "settings/settings_routes.h"
#include "thumbnailer/thumbnail_routes.h"

namespace {
template <class Record>
void bind(const kestrava::Json& body) {
  kestrava::Faults faults;
  (void)kestrava::bind_json_value<Record>(body, faults);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrava;
  Json value;
  try {
    value = parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const JsonParseError&) {
    return 0;
  }
  const std::string stored = to_stored_json(value);
  for (unsigned char c : stored)
    if (c > 0x7E || c < 0x20) __builtin_trap();  // the stored form is printable ASCII
  try {
    if (!(parse_json(stored) == value)) __builtin_trap();
  } catch (const JsonParseError&) {
    // Only a number beyond a double's range (stored as Infinity) may fail to read back.
    if (stored.find("Infinity") == std::string::npos) __builtin_trap();
  }
  try {
    (void)to_reply_json(value);
  } catch (const std::invalid_argument&) {
  }
  bind<StarUpdate>(value);
  bind<DeleteRequest>(value);
  bind<TagUpdate>(value);
  bind<BulkTagUpdate>(value);
  bind<RenameTagRequest>(value);
  bind<PlayMultipleRequest>(value);
  bind<SettingsUpdate>(value);
  bind<UISettingsUpdate>(value);
  bind<RebuildThumbnailsRequest>(value);
  return 0;
}
