// A check of RIFF WAVE files that libsndfile cannot be trusted with.
#pragma once

#include <cstdio>

namespace zvsnd {

// False for a RIFF or RF64 WAVE file holding a LIST sub-chunk that claims
// more bytes than both its LIST chunk and the file have: libsndfile 1.2.0
// never returns from sf_open on such a file. True for every other file,
// which is then left at its start.
bool riffListChunksFit(std::FILE* file) noexcept;

}  // namespace zvsnd
