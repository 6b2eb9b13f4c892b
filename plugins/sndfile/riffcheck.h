// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

#include <cstdio>

namespace zvsnd {

// False for a RIFF or RF64 WAVE file holding a LIST sub-chunk that claims
// more bytes than its LIST chunk has: libsndfile 1.2.0 can loop forever in
// sf_open on such a file. A LIST cut short by the end of the file passes. True for every other file,
// which is then left at its start.
bool riffListChunksFit(std::FILE* file) noexcept;

}  // namespace zvsnd
