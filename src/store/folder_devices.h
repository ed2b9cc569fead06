// The device each listed folder lay on at its last successful scan (folder_devices, a table
// of its own keyed by the folder's text): what tells an unmounted mount point, an empty folder
// on another device, from a folder whose files were deleted.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& folder_devices_table();

// Every committed folder's device, by the folder's text as listed.
std::unordered_map<std::string, std::uint64_t> load_folder_devices(UnitOfWork& uow);

// Stores (replacing) the folder's device at the next commit of `uow`.
void save_folder_device(UnitOfWork& uow, const std::string& folder, std::uint64_t device);

}  // namespace kestrava
