// Fuzz target: Shift_JIS decoding never crashes and yields valid UTF-8 when it succeeds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/utf8.h"
#include "exchange/shift_jis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = kestrava::decode_shift_jis(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decoded && !kestrava::is_valid_utf8(*decoded)) __builtin_trap();
  return 0;
}
