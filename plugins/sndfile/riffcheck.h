// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

namespace zvsnd {

// False for a RIFF or RF64 WAVE file holding a LIST sub-chunk that claims
// more bytes than its LIST chunk has: libsndfile 1.2.0 can loop forever in
// sf_open on such a file. True for every other file, one whose LIST is cut
// short by its end included, and for what is not a regular file. It reads
// with pread, so the descriptor's position and a stream on it stay put.
bool riffListChunksFit(int fd) noexcept;

}  // namespace zvsnd
