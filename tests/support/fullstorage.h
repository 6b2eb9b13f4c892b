// Storage that runs out while a sound file is written, and a look at what
// the file's RIFF or RF64 header then claims: a file-size limit, which any
// user can set, and a small tmpfs, which only root can mount.
#pragma once

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/fsfixtures.h"

namespace fullstorage {

namespace fs = std::filesystem;

// The size of a tmpfs that fills up: 64 KiB, one stdio buffer of a writer.
inline constexpr const char* kSmallTmpfsSize = "size=64k";

// Caps the size of every file this process writes, for a scope. A write
// past the cap fails with EFBIG, since SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

// A 64 KiB tmpfs on dir for a scope, unmounted at its end. mounted() is
// false where that cannot be done: not root, or no right to mount.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    mounted_ = geteuid() == 0 &&
               mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSmallTmpfsSize) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// Where a RIFF or RF64 file's header says it and its data chunk end; a
// size of 0xFFFFFFFF defers to the ds64 chunk.
struct RiffSizes {
  std::uint64_t file_size = 0;
  std::uint64_t riff_end = 0;
  std::uint64_t data_start = 0;
  std::uint64_t data_end = 0;
};

inline std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// std::nullopt when the file is no RIFF or RF64 file or has no data chunk.
inline std::optional<RiffSizes> readRiffSizes(const fs::path& path) {
  const std::string bytes = fsfixtures::readFile(path);
  if (bytes.size() < 12 || (bytes.compare(0, 4, "RIFF") != 0 && bytes.compare(0, 4, "RF64") != 0))
    return std::nullopt;
  RiffSizes sizes;
  sizes.file_size = bytes.size();
  std::uint64_t riff_size = littleEndian(bytes, 4, 4);
  std::optional<std::uint64_t> ds64_data;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    std::uint64_t size = littleEndian(bytes, at + 4, 4);
    if (id == "ds64" && at + 8 + 16 <= bytes.size()) {
      if (riff_size == 0xFFFFFFFFu) riff_size = littleEndian(bytes, at + 8, 8);
      ds64_data = littleEndian(bytes, at + 16, 8);
    }
    if (id == "data") {
      if (size == 0xFFFFFFFFu && ds64_data) size = *ds64_data;
      sizes.riff_end = 8 + riff_size;
      sizes.data_start = at + 8;
      sizes.data_end = sizes.data_start + size;
      return sizes;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace fullstorage
