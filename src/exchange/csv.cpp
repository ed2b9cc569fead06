// The CSV writer and reader of the tag export file.
#include "exchange/csv.h"

namespace kestrava {

namespace {

bool needs_quotes(std::string_view field) {
  // A plain loop: find_first_of with a set of characters is several times slower.
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  if (!needs_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out.push_back(',');
    first = false;
    append_csv_field(out, f);
  }
  out.append("\r\n");
}

namespace {

[[noreturn]] void lone_cr(std::size_t line) {
  throw CsvError("malformed CSV: CR without LF at line " + std::to_string(line));
}

}  // namespace

bool CsvReader::next(std::vector<std::string>& fields) {
  std::size_t used = 0;
  const bool got = read_record(fields, used);
  fields.resize(used);
  return got;
}

bool CsvReader::read_record(std::vector<std::string>& fields, std::size_t& used) {
  const std::size_t n = text_.size();
  if (pos_ >= n) return false;
  record_line_ = line_;

  // Ends the record at pos_ (LF or CR LF, already known to be there); false when it ends.
  auto at_record_end = [&]() -> bool {
    const char c = text_[pos_];
    if (c == '\n') {
      ++pos_;
      ++line_;
      return true;
    }
    if (c == '\r') {
      if (pos_ + 1 < n && text_[pos_ + 1] == '\n') {
        pos_ += 2;
        ++line_;
        return true;
      }
      lone_cr(line_);
    }
    return false;
  };

  if (at_record_end()) return true;  // an empty line: no fields

  while (true) {
    // The strings of the previous record are reused: their buffers already fit most fields.
    if (used == fields.size()) fields.emplace_back();
    std::string& field = fields[used++];
    field.clear();
    if (pos_ < n && text_[pos_] == '"') {
      ++pos_;
      while (true) {
        const std::size_t close = text_.find('"', pos_);
        const std::size_t stop = close == std::string_view::npos ? n : close;
        for (std::size_t i = pos_; i < stop; ++i) {
          if (text_[i] == '\n') ++line_;
        }
        field.append(text_, pos_, stop - pos_);
        if (close == std::string_view::npos) {  // open at the end of the text
          pos_ = n;
          return true;
        }
        pos_ = close + 1;
        if (pos_ < n && text_[pos_] == '"') {
          field.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
    }
    // Unquoted text, or what follows a closing quote, up to a comma or the record's end.
    std::size_t end = pos_;
    while (end < n && text_[end] != ',' && text_[end] != '\r' && text_[end] != '\n') ++end;
    field.append(text_, pos_, end - pos_);
    pos_ = end;
    if (pos_ == n) return true;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;  // a comma at the very end still opens one more (empty) field
    }
    at_record_end();
    return true;
  }
}

std::vector<std::vector<std::string>> read_csv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  CsvReader reader(text);
  std::vector<std::string> fields;
  while (reader.next(fields)) records.push_back(fields);
  return records;
}

}  // namespace kestrava
