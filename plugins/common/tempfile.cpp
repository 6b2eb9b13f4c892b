/*
 * Makes scratch files that have no name, so the system frees them once their last descriptor
 * closes, and copies one descriptor's contents to another.
 */
#include "plugins/common/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zvplug {

int openTemporaryFile() noexcept {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
  const int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Not every filesystem takes O_TMPFILE; any failure falls through to a named file, unlinked as
  // soon as it is made.
  if (fd >= 0) return fd;
  char name[4096];
  const int length = std::snprintf(name, sizeof name, "%s/wavry-XXXXXX", directory);
  if (length < 0 || length >= static_cast<int>(sizeof name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int made = mkostemp(name, O_CLOEXEC);
  if (made >= 0) unlink(name);
  return made;
}

// Only from is rewound: the bytes land at to's current offset, and a short write resumes with the
// rest.
bool copyWholeFile(int from, int to) noexcept {
  if (lseek(from, 0, SEEK_SET) != 0) return false;
  std::uint8_t block[1 << 14];
  for (;;) {
    ssize_t n = ::read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (const std::uint8_t* at = block; n > 0;) {
      const ssize_t written = ::write(to, at, static_cast<std::size_t>(n));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      at += written;
      n -= written;
    }
  }
}

}  // namespace zvplug
