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
  const bool got = next_views(views_);
  fields.resize(views_.size());
  for (std::size_t i = 0; i < views_.size(); ++i) fields[i].assign(views_[i]);
  return got;
}

bool CsvReader::next_views(std::vector<std::string_view>& fields) {
  fields.clear();
  assembled_used_ = 0;
  return read_record(fields);
}

std::string_view CsvReader::read_quoted() {
  const std::size_t n = text_.size();
  const std::size_t begin = ++pos_;  // past the opening quote
  std::string* field = nullptr;      // once the field cannot be a view into the text
  std::size_t piece = begin;         // the start of the text not yet appended to *field
  std::size_t quoted_end = n;        // where the quoted part ends (its closing quote)
  while (true) {
    const std::size_t close = text_.find('"', pos_);
    const std::size_t stop = close == std::string_view::npos ? n : close;
    for (std::size_t i = pos_; i < stop; ++i) {
      if (text_[i] == '\n') ++line_;
    }
    if (close == std::string_view::npos) {  // open at the end of the text
      pos_ = quoted_end = n;
      break;
    }
    pos_ = close + 1;
    quoted_end = close;
    if (pos_ < n && text_[pos_] == '"') {  // "" stands for one quote: keep the first of them
      if (!field) {
        if (assembled_used_ == assembled_.size()) assembled_.emplace_back();
        field = &assembled_[assembled_used_++];
        field->clear();
      }
      field->append(text_, piece, pos_ - piece);
      piece = ++pos_;
      continue;
    }
    break;
  }
  // What follows the closing quote up to a comma or the record's end belongs to the field.
  std::size_t end = pos_;
  while (end < n && text_[end] != ',' && text_[end] != '\r' && text_[end] != '\n') ++end;
  if (!field && end == pos_) return text_.substr(begin, quoted_end - begin);
  if (!field) {
    if (assembled_used_ == assembled_.size()) assembled_.emplace_back();
    field = &assembled_[assembled_used_++];
    field->clear();
  }
  field->append(text_, piece, quoted_end - piece);
  field->append(text_, pos_, end - pos_);
  pos_ = end;
  return *field;
}

bool CsvReader::read_record(std::vector<std::string_view>& fields) {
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
    if (pos_ < n && text_[pos_] == '"') {
      fields.push_back(read_quoted());
    } else {
      std::size_t end = pos_;
      while (end < n && text_[end] != ',' && text_[end] != '\r' && text_[end] != '\n') ++end;
      fields.push_back(text_.substr(pos_, end - pos_));
      pos_ = end;
    }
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
