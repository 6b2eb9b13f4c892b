// Where an encoded file goes: the named file, or the standard output for
// "-". A muxer that goes back to finish its header (MP4's index) cannot do
// that on a pipe; it then writes an unlinked temporary file, which is
// copied to the pipe when the file is finished.
#pragma once

#include <cstdint>
#include <span>

namespace zvav {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() { discard(); }

  // Opens path for a muxer that seeks when must_seek is set; false with the
  // system's reason in reason.
  bool open(const char* path, bool must_seek, std::span<char> reason) noexcept;
  // Whether the muxer may seek in what it writes.
  bool seekable() const noexcept { return base_ >= 0; }
  // Stores the bytes; false when not all of them were stored.
  bool write(const std::uint8_t* data, int size) noexcept;
  // The new position, or the size for whence AVSEEK_SIZE; below 0 when
  // it cannot.
  std::int64_t seek(std::int64_t offset, int whence) noexcept;
  // Finishes the file, copying a temporary one to its place; false when
  // some of it did not reach it.
  bool close(std::span<char> reason) noexcept;
  // Ends the file without finishing it.
  void discard() noexcept;

 private:
  // Written to, and the target itself unless a temporary file stands in.
  int fd_ = -1;
  // The target of a temporary file, or -1.
  int target_ = -1;
  bool owns_target_ = false;
  // Where the file starts in fd_ (an output that held bytes before), or -1
  // when fd_ cannot seek.
  std::int64_t base_ = -1;
  bool lost_ = false;
};

}  // namespace zvav
