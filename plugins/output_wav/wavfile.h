// The WAV files output_wav writes itself: the header of wavheader.h, then
// the samples as WAV stores them (8 bits unsigned, the rest signed or IEEE
// float, little-endian), through a buffer of whole 64 KiB writes.
#pragma once

#include "plugins/sndfile/writer.h"

namespace zvwav {

// open, write and close for the writer's table of types. A regular file's
// sizes are fixed at close; a pipe or other stream gets the streaming
// header. When some bytes do not reach the file (a full disk, a size
// limit), later writes are refused and close, which then fails, cuts the
// file to its whole frames and fixes the sizes to count them.
extern const zvsnd::OwnFile kWavFile;

}  // namespace zvwav
