/*
 * Moves bytes between descriptors, continuing after signals and short writes. The copy sends each
 * block it reads through the same full-write loop, so a pipe that takes only part of a block still
 * gets the rest.
 */
#include "plugins/common/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zvplug {

std::size_t writeAll(int fd, const std::uint8_t* bytes, std::size_t size) noexcept {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero return ends the loop too, since retrying it could spin forever; the caller sees a
    // count below size.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int openTemporaryFile() noexcept {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
  const int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  char name[4096];
  const int length = std::snprintf(name, sizeof name, "%s/wavry-XXXXXX", directory);
  // snprintf leaves out the terminator, so a length of 4096 already means a cut name.
  if (length < 0 || length >= static_cast<int>(sizeof name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int made = mkostemp(name, O_CLOEXEC);
  if (made >= 0) unlink(name);
  return made;
}

bool copyWholeFile(int from, int to) noexcept {
  if (lseek(from, 0, SEEK_SET) != 0) return false;
  std::uint8_t block[1 << 14];
  for (;;) {
    ssize_t n = ::read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    if (writeAll(to, block, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n))
      return false;
  }
}

}  // namespace zvplug
