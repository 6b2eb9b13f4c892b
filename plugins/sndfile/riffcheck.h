// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

namespace zvsnd {

// False for a RIFF or RF64 WAVE file holding a LIST sub-chunk that claims
// more bytes than its LIST chunk has: libsndfile 1.2.0 can loop forever in
// sf_open on such a file. A LIST cut short by the end of the file passes,
// and so does every other file, and what is not a regular file. Reads with
// pread, so the descriptor's position and any stream on it stay as they
// were.
bool riffListChunksFit(int fd) noexcept;

}  // namespace zvsnd
