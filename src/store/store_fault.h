// The database faults the user can act on, told apart from every other failure of the store:
// the file cannot be written, another program holds its lock beyond the busy timeout, the
// disk is full, or the file is damaged. Raised by store/sqlite.cpp (and by a unit of work on
// a catalogue found damaged); the message is the sentence shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrava {

struct StoreFault : std::runtime_error {
  enum class Kind {
    read_only,  // SQLITE_READONLY and its extended codes; a write that cannot open its journal
    locked,     // SQLITE_BUSY or SQLITE_LOCKED once the busy timeout has passed
    full,       // SQLITE_FULL: no room left on the file's disk
    corrupt,    // SQLITE_CORRUPT or SQLITE_NOTADB: the file is damaged inside
  };
  // The fault of `kind` on `file`, its message made by the function of that kind below;
  // `detail` is SQLite's own message, when there is one.
  StoreFault(Kind kind, const std::string& file, std::string detail = {});
  // A fault told in a sentence made elsewhere (the damage found at start, say).
  static StoreFault told(Kind kind, const std::string& message);
  Kind kind;
  std::string detail;

 private:
  struct Told {};
  StoreFault(Told, Kind kind, const std::string& message);
};

// "データベースが読み取り専用です: {file} に書き込めません。…" — also the start-up warning.
std::string read_only_message(const std::string& file);
// "データベースが他のプログラムにロックされています: {file} …"
std::string locked_message(const std::string& file);
// "ディスクの空き容量が足りません: {file} に書き込めませんでした。…"
std::string full_message(const std::string& file);
// "データベースが壊れています: {file} を正しく読めません ({detail})。…" — every damaged-file
// sentence, the start-up check's included, begins with "データベースが壊れています: ".
std::string corrupt_message(const std::string& file, const std::string& detail);

}  // namespace kestrava
