// The length a file's header states. libsndfile shortens the data of a
// file cut short to what the file holds, and says so only in its log; the
// reader needs the length stated to tell a cut file from a whole one.
#pragma once

#include <cstdint>

namespace zvsndin {

// The frames that the header of the file fd reads states, for sound stored
// as samples of a fixed size (PCM, floats, A-law and u-law) in a WAV, RF64,
// W64, AIFF, CAF or AU file, as libsndfile's format sf_format names them;
// 0 when the header states no such length (or says it is unknown). Reads
// with pread, so that a stream on fd stays where it is.
std::int64_t statedFrames(int fd, int sf_format, int channels) noexcept;

}  // namespace zvsndin
