// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

#include <sys/types.h>

namespace zvsnd {

// The LIST chunks of a RIFF or RF64 WAVE file that libsndfile 1.2.0 must
// not parse, since it can loop forever in sf_open on them: damaged ones,
// with a sub-chunk claiming more bytes than its LIST or the file has, or
// found anywhere after a chunk header that is none or inside a chunk
// (other than the sound data) that claims more than the file has, and
// those of any type but INFO, which holds the only song information read.
struct HiddenLists {
  // A file with more is refused whole; a real file has one or two.
  static constexpr int kCapacity = 64;
  off_t at[kCapacity];  // where each one's chunk header starts
  int count = 0;
  bool damaged = false;  // whether one of them is damaged
};

// Fills hidden with those LIST chunks of the file fd reads, none for what
// is not a regular WAVE file; false when there are more than it holds. It
// reads with pread, so the descriptor's position and a stream on it stay
// put.
bool findHiddenLists(int fd, HiddenLists* hidden) noexcept;

}  // namespace zvsnd
