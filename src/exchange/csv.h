// The CSV dialect of the tag export file: how rows are written and how any such text is read.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// Appends one field: bare, unless it holds a comma, a double quote, a CR or an LF; then in
// double quotes with each double quote doubled. Numbers, empty text and fields with spaces at
// their ends stay bare. (A null value is written as the empty field.)
void append_csv_field(std::string& out, std::string_view field);

// Appends a row: the fields separated by commas, then CR LF.
void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields);

// Text that the reading rules refuse; what() names the line.
struct CsvError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads records one at a time from text held by the caller.
//  - Fields are separated by commas; spaces around a field belong to it.
//  - A field beginning with a double quote is quoted: it ends at the next double quote that is
//    not doubled; inside it commas, CR and LF are ordinary and "" stands for one quote. What
//    follows the closing quote up to the next comma or record end is appended as it is.
//  - A double quote inside a field that did not begin with one is ordinary.
//  - A record ends at LF or CR LF outside quotes; an empty line is a record with no fields
//    (while "," is two empty fields and "\"\"" one). A quoted field open at the end of the
//    text ends there.
//  - A CR outside quotes not followed by LF: CsvError.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // The next record into `fields` (replacing what it held; the strings' buffers are reused).
  // False at the end of the text.
  bool next(std::vector<std::string>& fields);

  // The same, without copying: each field is a view into the text where it stands there
  // whole (unquoted, or quoted with nothing to undo), else into the reader's own buffer,
  // valid until the next call. in_text() tells the two apart.
  bool next_views(std::vector<std::string_view>& fields);
  bool in_text(std::string_view field) const {
    return field.data() >= text_.data() && field.data() + field.size() <= text_.data() + text_.size();
  }

  // The line (from 1) on which the record last returned by next() began.
  std::size_t record_line() const { return record_line_; }

 private:
  bool read_record(std::vector<std::string_view>& fields);
  // A quoted field starting at pos_ (on its opening quote), up to where it ends.
  std::string_view read_quoted();
  std::string_view text_;
  // The fields of this record that had to be put together; a deque, so that the views of
  // earlier fields stay valid as it grows.
  std::deque<std::string> assembled_;
  std::size_t assembled_used_ = 0;
  std::vector<std::string_view> views_;  // next()'s record before it is copied out
  std::size_t pos_ = 0;
  std::size_t line_ = 1;  // the line at pos_
  std::size_t record_line_ = 0;
};

// Every record of `text` (throws CsvError).
std::vector<std::vector<std::string>> read_csv(std::string_view text);

}  // namespace kestrava
