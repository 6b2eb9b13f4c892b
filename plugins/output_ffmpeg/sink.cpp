/*
 * Stores a muxer's bytes in a file or on the standard output and lets it seek there. open decides
 * between writing straight to the target and writing to a temporary file, which close then copies
 * over; write and seek work on fd_ either way. Positions are counted from base_, where the output
 * stood at open. A short write sets lost_, after which write refuses more and close reports
 * failure.
 */
#include "plugins/output_ffmpeg/sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plugins/common/fileio.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace zvav {

namespace {

void sayErrno(std::span<char> reason, const char* what) {
  std::snprintf(reason.data(), reason.size(), "%s%s", what, std::strerror(errno));
}

}  // namespace

bool Sink::open(const char* path, bool must_seek, std::span<char> reason) noexcept {
  const bool standard_output = std::strcmp(path, "-") == 0;
  int fd = standard_output ? STDOUT_FILENO
                           : ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    sayErrno(reason, "");
    return false;
  }
  owns_target_ = !standard_output;
  // An appending output would put every rewritten header at its end.
  const bool appends = (fcntl(fd, F_GETFL) & O_APPEND) != 0;
  const off_t at = appends ? -1 : lseek(fd, 0, SEEK_CUR);
  fd_ = fd;
  base_ = at;
  // Without must_seek a pipe is written directly; base_ stays -1 and seek refuses.
  if (at >= 0 || !must_seek) return true;
  const int temporary = zvplug::openTemporaryFile();
  if (temporary < 0) {
    sayErrno(reason, "no temporary file for a format that must seek: ");
    // fd_ already holds the target, so this closes it unless it is the standard output.
    discard();
    return false;
  }
  target_ = fd;
  fd_ = temporary;
  base_ = 0;
  return true;
}

bool Sink::write(const std::uint8_t* data, int size) noexcept {
  if (lost_ || size < 0) return false;
  if (zvplug::writeAll(fd_, data, static_cast<std::size_t>(size)) != static_cast<std::size_t>(size))
    lost_ = true;
  return !lost_;
}

std::int64_t Sink::seek(std::int64_t offset, int whence) noexcept {
  if (base_ < 0) return -1;
  if (whence == AVSEEK_SIZE) {
    // Measuring moves the file offset, so it is put back before the next write.
    const off_t here = lseek(fd_, 0, SEEK_CUR);
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (here < 0 || end < 0 || lseek(fd_, here, SEEK_SET) < 0) return -1;
    return end - base_;
  }
  whence &= ~AVSEEK_FORCE;
  // With base_ at 100, seeking to 20 goes to byte 120 and returns 20.
  if (whence == SEEK_SET) offset += base_;
  const off_t at = lseek(fd_, offset, whence);
  return at < 0 ? -1 : at - base_;
}

bool Sink::close(std::span<char> reason) noexcept {
  bool stored = !lost_ && (target_ < 0 || zvplug::copyWholeFile(fd_, target_));
  if (!stored) sayErrno(reason, "");
  // The standard output stays open for whoever else writes to it.
  const int temporary = target_ >= 0 ? fd_ : -1;
  const int target = target_ >= 0 ? target_ : fd_;
  // Cleared so that the destructor's discard does not close the descriptors again.
  fd_ = target_ = -1;
  if (temporary >= 0) ::close(temporary);
  // An earlier failure keeps its reason: a failing close is reported only when everything was
  // stored.
  if (owns_target_ && ::close(target) != 0 && stored) {
    stored = false;
    sayErrno(reason, "");
  }
  return stored;
}

void Sink::discard() noexcept {
  if (target_ >= 0) ::close(fd_);
  const int target = target_ >= 0 ? target_ : fd_;
  if (owns_target_ && target >= 0) ::close(target);
  fd_ = target_ = -1;
}

}  // namespace zvav
