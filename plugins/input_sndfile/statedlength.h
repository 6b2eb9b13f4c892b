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

// Whether the MPEG audio file fd reads counts its frames in a Xing, Info
// or VBRI header, as encoders write for gapless playback; without one, a
// decoder's length is an estimate from the file's size and bit rate.
bool mpegCountsItsFrames(int fd) noexcept;

// The samples of one MPEG audio frame (layer III), within which a decoder
// of a counted file may end.
constexpr std::int64_t kMpegFrameSamples = 1152;

}  // namespace zvsndin
