// The file types input_sndfile lists: every format libsndfile recognises by
// content.
#pragma once

#include <sndfile.h>

namespace zvsndin {

// NULL-terminated lists for the record, one entry per type.
struct TypeLists {
  const char* const* names;
  const char* const* descriptions;
  const char* const* filters;
};

// The lists, made on the first call.
const TypeLists& typeLists() noexcept;

// Room for an open file's description, its terminator included.
constexpr int kFileDescriptionSize = 64;

// Writes what a file of sf_format is into description ("WAV, 24-bit PCM,
// extensible") and shows it in the lists in its type's place, where the
// host reads it once the file is open.
void describeOpenFile(int sf_format, char* description) noexcept;

// Gives every type its own description again, once no file is open.
void forgetOpenFile() noexcept;

// The index in the lists of a file's libsndfile format: the entry of its
// major format and subtype, else the first of its major format, else 0.
int typeIndexOf(int sf_format) noexcept;

// Whether libsndfile's decoder of the format makes floats: the lossy
// codecs (Vorbis, Opus, MPEG audio). Their samples are read as floats, so
// that values beyond full scale are kept; libsndfile's integer reads of
// Vorbis and Opus wrap them round.
bool isFloatDecoded(int sf_format) noexcept;

// Bits per sample a reader reports for a libsndfile format: the width of
// PCM and floating-point data (33 and 64 for floats), the width coded
// formats decode to, 33 for the float-decoded ones and 16 for companded
// formats.
int sampleBitsOf(int sf_format) noexcept;

// The width of the sound before it was coded, which is written by
// default: 16 for the float-decoded formats, as their sound was made and
// as other tools write it; else sampleBitsOf.
int sourceBitsOf(int sf_format) noexcept;

}  // namespace zvsndin
