// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

#include <sys/types.h>

namespace zvsnd {

// The LIST chunks of a RIFF or RF64 WAVE file that hold a sub-chunk
// claiming more bytes than its LIST or the file has: libsndfile 1.2.0 can
// loop forever in sf_open on such a file.
struct DamagedLists {
  // A file with more is refused whole; no real file has even one.
  static constexpr int kCapacity = 64;
  off_t at[kCapacity];  // where each one's chunk header starts
  int count = 0;
};

// Fills found with the damaged LIST chunks of the file fd reads, none for
// what is not a regular WAVE file; false when there are more than it
// holds. It reads with pread, so the descriptor's position and a stream on
// it stay put.
bool findDamagedLists(int fd, DamagedLists* found) noexcept;

}  // namespace zvsnd
