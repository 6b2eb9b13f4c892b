// input_sndfile's own reader of plain WAV files, so that the files read
// most often open without loading libsndfile and its codec libraries:
// PCM (8-bit unsigned, 16, 24 and 32 bits) and IEEE floating point (32 and
// 64 bits), in a RIFF or RF64 file, with the basic or the extensible fmt
// chunk and INFO tags. It takes a regular file only when it understands
// every chunk of it, and reads it as libsndfile does; every other file,
// and every stream, is left to libsndfile.
#pragma once

#include <cstdint>

namespace zvsndin {

struct WavFile;

// What libsndfile's SF_INFO would say of the file.
struct WavFormat {
  int sf_format;  // major format and subtype
  int channels;
  int samplerate;
  std::int64_t frames;
  // The frames the data chunk states: more than frames when the file was
  // cut short, whose last frame may then be begun (see readWav).
  std::int64_t stated_frames;
};

// The plain WAV file at path, open for reading; NULL when path is not one
// this reader takes whole, or cannot be opened. With refused given, a
// regular file opened and then refused is handed over open there, for
// another reader to read without opening it again; else it is -1.
WavFile* openWav(const char* path, int* refused = nullptr) noexcept;

// Closes and frees file; NULL is left alone.
void closeWav(WavFile* file) noexcept;

// Whether file is still the file at path as path stands now: the same
// file, of the size and modification time it had when it was opened.
bool isWavFileOf(const WavFile& file, const char* path) noexcept;

const WavFormat& wavFormat(const WavFile& file) noexcept;

// Reads up to count samples into data, in the container zvReaderSampleData
// gives for the file's width and on its own scale (8-bit unsigned data
// centred on 0); how many, 0 at the end, -1 when reading failed (errno
// says why). Frames are whole but for the last of a file cut inside it,
// whose whole samples come last, as libsndfile reads other files.
std::int64_t readWav(WavFile& file, void* data, std::int64_t count) noexcept;

// Moves to frame, which is within 0 and the file's frames.
void seekWav(WavFile& file, std::int64_t frame) noexcept;

// The frame the next read starts at.
std::int64_t wavPosition(const WavFile& file) noexcept;

// The text of libsndfile's string sf_string (SF_STR_TITLE...) in the
// file's INFO list, or NULL.
const char* wavTag(const WavFile& file, int sf_string) noexcept;

}  // namespace zvsndin
