// Fuzz target: integer parsing, trimming, the folder list and the tag list on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/tag_list.h"
#include "common/text_rules.h"
#include "store/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrava;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)parse_int(text);
  const std::string trimmed = trim(text);
  if (trim(trimmed) != trimmed) __builtin_trap();  // trimming is idempotent
  (void)read_folder_list(text);
  // The normalised form is a fixed point.
  const std::string normal = normalise_tags(text);
  if (normalise_tags(normal) != normal) __builtin_trap();
  return 0;
}
