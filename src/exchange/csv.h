// The CSV dialect of the tag export file: how rows are written and how any such text is read.
#pragma once

#include <cstddef>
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

  // The line (from 1) on which the record last returned by next() began.
  std::size_t record_line() const { return record_line_; }

 private:
  // The record's fields into fields[0, used); the entries beyond are left to the caller.
  bool read_record(std::vector<std::string>& fields, std::size_t& used);
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;  // the line at pos_
  std::size_t record_line_ = 0;
};

// Every record of `text` (throws CsvError).
std::vector<std::vector<std::string>> read_csv(std::string_view text);

}  // namespace kestrava
