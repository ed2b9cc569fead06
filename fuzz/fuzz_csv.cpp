// Fuzz target: the CSV reader never crashes, and what the writer writes reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)kestrava::read_csv(text);
  } catch (const kestrava::CsvError&) {
  }
  // Round trip: split the input into three fields and write them as one row.
  const std::size_t a = size / 3, b = 2 * size / 3;
  const std::string f1 = text.substr(0, a), f2 = text.substr(a, b - a), f3 = text.substr(b);
  std::string row;
  kestrava::append_csv_row(row, {f1, f2, f3});
  auto records = kestrava::read_csv(row);
  const std::vector<std::string> expected = {f1, f2, f3};
  if (records.size() != 1 || records[0] != expected) __builtin_trap();
  return 0;
}
