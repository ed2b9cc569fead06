// The folder_devices table, written in the scan's commits.
#include "store/folder_devices.h"

#include <bit>

#include "store/side_table.h"

namespace kestrava {
namespace {

struct FolderDevice {
  std::string folder;
  std::int64_t device = 0;  // the unsigned identity's bits, as SQLite keeps 64-bit integers
};

const SideTable<FolderDevice>& devices_table() {
  static const SideTable<FolderDevice> table({
      .name = "folder_devices",
      .columns = {side_column<&FolderDevice::folder>("folder", kNotNull),
                  side_column<&FolderDevice::device>("device", kNotNull)},
      .key = KeyDeclared::with_column,
  });
  return table;
}

}  // namespace

const DeclaredTable& folder_devices_table() { return devices_table(); }

std::unordered_map<std::string, std::uint64_t> load_folder_devices(UnitOfWork& uow) {
  std::unordered_map<std::string, std::uint64_t> out;
  // A file that could not take the table at start (read-only) knows no device.
  if (!uow.connection().table_exists(devices_table().name())) return out;
  for (FolderDevice& row : devices_table().select(uow, "1", nullptr)) {
    out[std::move(row.folder)] = std::bit_cast<std::uint64_t>(row.device);
  }
  return out;
}

void save_folder_device(UnitOfWork& uow, const std::string& folder, std::uint64_t device) {
  devices_table().save(uow, FolderDevice{folder, std::bit_cast<std::int64_t>(device)});
}

}  // namespace kestrava
