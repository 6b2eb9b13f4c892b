// The header of the WAV files output_wav writes itself, the form every
// reader opens: WAVE_FORMAT_PCM for integers of at most 2 channels and 16
// bits, IEEE float for floating point of at most 2 channels, and
// WAVE_FORMAT_EXTENSIBLE with a channel mask for the rest; floating point
// has a fact chunk in either form. A JUNK chunk the size of RF64's
// ds64 follows the RIFF header, so that a file passing 4 GiB becomes RF64
// in place when its sizes are fixed at close. On a pipe, where nothing
// can be fixed, the sizes are those of an endless stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zv/songinfo.h"

namespace zvwav {

// The samples a file holds: samp_bit counts as the host does (8 to 32 for
// integers, 33 for 32-bit float, 64 for 64-bit float).
struct SampleFormat {
  int samp_bit;
  int num_channel;
  int samp_freq;
};

// Bytes of one stored sample of samp_bit.
int storedBytes(int samp_bit);

// A header in the bytes it is written as, with where its sizes lie.
struct Header {
  // The fixed chunks, nine INFO texts of at most 128 bytes and the data
  // chunk's head fit well within this.
  static constexpr std::size_t kCapacity = 2048;
  std::uint8_t bytes[kCapacity];
  std::size_t size = 0;  // the data start
  std::size_t fact_at = 0;  // 0 when there is no fact chunk
  bool streaming = false;
};

// The header of a file of format with the texts of tags as INFO chunks,
// its sizes those of a file without samples, or for streaming those of a
// stream without end.
void buildHeader(const SampleFormat& format, const zvSongInfo& tags, bool streaming,
                 Header* header);

// Puts the sizes of data_bytes of samples, and frames of them, into
// header. RIFF stays RIFF while its size fits 32 bits; past that the
// header becomes RF64, its JUNK chunk the ds64 that holds the sizes.
// pad tells whether a byte follows odd data, as RIFF wants.
void fixSizes(Header* header, std::uint64_t data_bytes, std::uint64_t frames, bool pad);

}  // namespace zvwav
