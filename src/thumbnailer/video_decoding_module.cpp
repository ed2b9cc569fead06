// The decode side of the Linux program: the module beside the program, loaded at the first
// call. Until a video is read, none of FFmpeg's libraries is loaded.
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "common/path_text.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {
namespace {

// Where the module may lie: beside the executable (the build tree, the Debian package's
// /usr/lib/kestrava), or in lib/kestrava of the tree whose bin/ holds it (make install).
std::vector<std::filesystem::path> module_places() {
  const std::filesystem::path exe_dir = path_from_utf8(executable_dir(""));
  const std::filesystem::path name = path_from_utf8(module_file_name(kVideoModuleStem));
  return {exe_dir / name, exe_dir.parent_path() / "lib" / "kestrava" / name};
}

struct Loaded {
  const VideoDecoding* table = nullptr;
  std::string error;  // the sentence every use is told when there is no table
};

Loaded load_decoding() {
  const std::vector<std::filesystem::path> places = module_places();
  std::optional<std::filesystem::path> found;
  for (const auto& p : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) {
      found = p;
      break;
    }
  }
  const std::string prefix = "動画を読むためのモジュールを読み込めません";
  if (!found) return {nullptr, prefix + " (" + utf8_from_path(places.front()) + " がありません)"};
  const std::string where = utf8_from_path(*found);
  const LoadedModule module = load_module(where);
  if (!module.handle) return {nullptr, prefix + " (" + where + "): " + module.error};
  using Entry = const VideoDecoding* (*)();
  const auto entry = reinterpret_cast<Entry>(module_symbol(module, kVideoDecodingEntry));
  const VideoDecoding* table = entry ? entry() : nullptr;
  if (!table || table->interface_version != kVideoDecodingInterface || table->record_sizes != kVideoRecordSizes)
    return {nullptr, prefix + " (" + where + "): このプログラムとは別の版のモジュールです"};
  return {table, ""};
}

}  // namespace

const VideoDecoding& video_decoding() {
  // Loaded once for the process, as the library stays loaded; a failure is kept too, so
  // that every later use tells the same sentence without searching again.
  static const Loaded loaded = load_decoding();
  if (!loaded.table) throw VideoModuleMissing(loaded.error);
  return *loaded.table;
}

}  // namespace kestrava
