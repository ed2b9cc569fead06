// The database faults the user can act on, told apart from every other failure of the store:
// the file cannot be written, or another program holds its lock beyond the busy timeout.
// Raised by store/sqlite.cpp; the message is the sentence shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrava {

struct StoreFault : std::runtime_error {
  enum class Kind {
    read_only,  // SQLITE_READONLY and its extended codes; a write that cannot open its journal
    locked,     // SQLITE_BUSY or SQLITE_LOCKED once the busy timeout has passed
  };
  StoreFault(Kind kind, const std::string& file);
  Kind kind;
};

// "データベースが読み取り専用です: {file} に書き込めません。…" — also the start-up warning.
std::string read_only_message(const std::string& file);
// "データベースが他のプログラムにロックされています: {file} …"
std::string locked_message(const std::string& file);

}  // namespace kestrava
