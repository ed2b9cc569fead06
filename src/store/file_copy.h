// A whole copy of a database file that no commit can tear.
#pragma once

#include <string>

namespace kestrava {

// The bytes of the database file at `path`, read while a connection of its own holds a read
// transaction (SQLite's shared lock): a writer may prepare a commit meanwhile but cannot
// write the file until the copy is taken. A file that is no database is copied as it is
// (SQLite never writes into it). Throws std::runtime_error when the file cannot be locked
// (5 s of waiting for a writer) or read.
std::string copy_database_file(const std::string& path);

}  // namespace kestrava
