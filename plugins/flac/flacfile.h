// The FLAC files output_sndfile writes itself, through libFLAC at its
// default compression. The samples are encoded in parts of whole blocks,
// several at once on threads of their own, and the parts' frames are
// renumbered and joined in order; the signature of the samples is worked
// out beside. The stream's information goes back to the file's start at
// close: a pipe, or a file that appends, gets the stream through an
// unlinked temporary file. When some bytes do not reach the file, later
// writes are refused and close, which then fails, cuts the file after its
// last whole frame and leaves the length and signature unknown.
#pragma once

#include <cstdint>

#include "plugins/sndfile/writer.h"

namespace zvflac {

extern const zvsnd::OwnFile kFlacFile;

// The frames of one part of a stream of num_channel channels: whole
// blocks, some 256 KiB of the encoder's samples.
std::uint32_t partFrames(int num_channel) noexcept;

}  // namespace zvflac
