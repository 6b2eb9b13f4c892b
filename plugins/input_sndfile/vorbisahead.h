// A long Ogg Vorbis file decoded ahead of the reader on several cores.
// The file is cut into segments of a fixed number of frames, and each
// worker thread decodes whole segments through its own libvorbisfile
// handle, seeking to their first frame. That seek is exact to the sample
// and decodes the block before it, so every sample is the one a single
// decode from the start gives: the same libvorbis arithmetic libsndfile
// runs. The reader takes the segments in order, and a few segments at a
// time are held, whatever the length.
#pragma once

#include <cstdint>

namespace zvsndin {

struct VorbisAhead;

// The stream as libsndfile found it, and the descriptor of its file.
struct VorbisStream {
  int fd;
  std::int64_t frames;
  int channels;
  int samplerate;
};

// Starts decoding stream from frame from when what is left of it is long
// enough to pay for the threads, the process may run on more than one
// core, libvorbisfile can be loaded and finds one plain stream of the same
// length, channels and rate in the file; NULL otherwise.
VorbisAhead* startVorbisAhead(const VorbisStream& stream, std::int64_t from) noexcept;

// Hands over up to count samples (whole frames) in order, as doubles; 0 at
// the end. -1 from the first sample a worker could not decode as one
// decode from the start would (a hole, a damaged page, a failed seek):
// everything before it is exact, and it is libsndfile's to read on.
std::int64_t readVorbisAhead(VorbisAhead& ahead, double* data, std::int64_t count) noexcept;

// Stops the workers, each after the packet it decodes, and frees what
// they held. NULL is passed over.
void stopVorbisAhead(VorbisAhead* ahead) noexcept;

}  // namespace zvsndin
