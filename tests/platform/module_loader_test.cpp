// Loading the program's own modules: a missing file or one that is no module is told in
// words, never a crash; the decode module exports its table, of this build's shape.
#include "platform/module_loader.h"

#include <gtest/gtest.h>

#include "support/test_env.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {
namespace {

TEST(ModuleLoader, AFileThatIsNoLoadableModuleIsToldAndGivesNoSymbol) {
  testing::TempWorkdir wd;
  testing::write_file(wd.file("text.so"), "not a module");
  for (const std::string& path : {wd.file("absent.so"), wd.file("text.so"), wd.file("")}) {
    const LoadedModule module = load_module(path);
    EXPECT_EQ(module.handle, nullptr) << path;
    EXPECT_FALSE(module.error.empty()) << path;
    EXPECT_EQ(module_symbol(module, kVideoDecodingEntry), nullptr) << path;
  }
}

TEST(ModuleLoader, TheDecodeModuleExportsItsTableOfThisBuildsShape) {
  EXPECT_EQ(module_file_name(kVideoModuleStem), "kestrava-video.so");
  const LoadedModule module = load_module(KESTRAVA_VIDEO_MODULE);
  ASSERT_NE(module.handle, nullptr) << module.error;
  EXPECT_EQ(module_symbol(module, "no_such_export"), nullptr);
  using Entry = const VideoDecoding* (*)();
  const auto entry = reinterpret_cast<Entry>(module_symbol(module, kVideoDecodingEntry));
  ASSERT_NE(entry, nullptr);
  const VideoDecoding* table = entry();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->interface_version, kVideoDecodingInterface);
  EXPECT_EQ(table->record_sizes, kVideoRecordSizes);
  // Called across the boundary: a file that is no video does not open, and says why.
  testing::TempWorkdir wd;
  testing::write_file(wd.file("not.mp4"), std::string(4096, 'x'));
  EXPECT_FALSE(table->probe(wd.file("not.mp4"), {}).opened);
  const VideoFrames frames = table->read_frames(wd.file("not.mp4"), [](double) { return FramePositions{}; }, {});
  EXPECT_FALSE(frames.read);
  EXPECT_FALSE(frames.open_error.empty());
}

}  // namespace
}  // namespace kestrava
