// Faults of the catalogue's file made for a test's scope: an immutable file (unwritable even
// for root, whom permission bits do not stop) and a small full disk in a mount namespace of
// the test's own. Each says whether the system let it be made, and why not.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace kestrava::testing {

class ImmutableFile {
 public:
  explicit ImmutableFile(std::string path) : path_(std::move(path)) {
    made_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~ImmutableFile() {
    if (made_) (void)std::system(("chattr -i '" + path_ + "'").c_str());
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

// A tmpfs of `size` (mount's form: "1m") on `dir`, seen only by this thread and the programs
// it starts afterwards; fill() takes what room is left.
class SmallDisk {
 public:
  SmallDisk(std::string dir, const char* size) : dir_(std::move(dir)) {
    if (unshare(CLONE_NEWNS) != 0) {
      reason_ = std::string("no private mount namespace (unshare: ") + std::strerror(errno) + ")";
      return;
    }
    const std::string options = std::string("size=") + size;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      reason_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

  // Writes a filler file until the disk refuses more.
  void fill() const {
    std::ofstream filler(dir_ + "/filler", std::ios::binary);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

 private:
  std::string dir_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace kestrava::testing
