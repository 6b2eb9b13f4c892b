// Sound files for the end-to-end tests, made and read with libsndfile
// itself, so that what wavry wrote is judged by another reader.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

// Interleaved samples on the scale of their own width: -32768..32767 for
// 16 bits, -8388608..8388607 for 24, 0..255 for unsigned 8-bit as a signed
// -128..127.
struct SoundFile {
  int format = 0;  // libsndfile's major | subtype
  int channels = 1;
  int rate = 8000;
  std::vector<std::int32_t> samples;

  std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};

// Bits of a PCM subtype, as wide as its samples are kept here.
inline int subtypeBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: return 8;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 16;
  }
}

// A new file at path in sound's format; nullptr when libsndfile refuses.
inline SNDFILE* openForWriting(const std::string& path, const SoundFile& sound) {
  SF_INFO info{};
  info.samplerate = sound.rate;
  info.channels = sound.channels;
  info.format = sound.format;
  return sf_open(path.c_str(), SFM_WRITE, &info);
}

// Writes sound at path; false when libsndfile refuses.
inline bool writeSound(const std::string& path, const SoundFile& sound) {
  SNDFILE* file = openForWriting(path, sound);
  if (file == nullptr) return false;
  const int shift = 32 - subtypeBits(sound.format);
  std::vector<int> wide(sound.samples.begin(), sound.samples.end());
  for (int& sample : wide) sample = static_cast<int>(static_cast<std::uint32_t>(sample) << shift);
  const auto count = static_cast<sf_count_t>(wide.size());
  const bool written = sf_write_int(file, wide.data(), count) == count;
  return sf_close(file) == 0 && written;
}

// Writes sound at path with every sample on the full scale of -1 to 1, so
// that a floating-point file holds values within it, not those of the
// integers; false when libsndfile refuses.
inline bool writeFullScaleSound(const std::string& path, const SoundFile& sound) {
  SNDFILE* file = openForWriting(path, sound);
  if (file == nullptr) return false;
  const double scale = static_cast<double>(std::int64_t{1} << (subtypeBits(sound.format) - 1));
  std::vector<double> full(sound.samples.begin(), sound.samples.end());
  for (double& sample : full) sample /= scale;
  const auto count = static_cast<sf_count_t>(full.size());
  const bool written = sf_write_double(file, full.data(), count) == count;
  return sf_close(file) == 0 && written;
}

// Reads path back; format 0 when libsndfile cannot open it.
inline SoundFile readSound(const std::string& path) {
  SF_INFO info{};
  SoundFile sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    sound.format = 0;
    return sound;
  }
  sound.format = info.format;
  sound.channels = info.channels;
  sound.rate = info.samplerate;
  std::vector<int> wide(static_cast<std::size_t>(info.frames * info.channels));
  wide.resize(static_cast<std::size_t>(sf_read_int(file, wide.data(), static_cast<sf_count_t>(wide.size()))));
  sf_close(file);
  const int shift = 32 - subtypeBits(info.format);
  for (int sample : wide) sound.samples.push_back(sample >> shift);
  return sound;
}

// The samples of path on the full scale of -1 to 1, as libsndfile reads
// every width (exactly, for integers up to 32 bits and for floats); empty
// when it cannot open the file.
inline std::vector<double> readFullScale(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
  samples.resize(static_cast<std::size_t>(
      sf_read_double(file, samples.data(), static_cast<sf_count_t>(samples.size()))));
  sf_close(file);
  return samples;
}

// Writes samples on the full scale of -1 to 1 at path in format; false
// when libsndfile refuses.
inline bool writeFullScale(const std::string& path, int format, int channels, int rate,
                           const std::vector<double>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const auto count = static_cast<sf_count_t>(samples.size());
  const bool written = sf_write_double(file, samples.data(), count) == count;
  return sf_close(file) == 0 && written;
}

// A 16-bit WAV of frames frames whose samples step through the whole range,
// different in every channel.
inline SoundFile ramp16(int channels, int rate, int frames) {
  SoundFile sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, {}};
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(frames * channels); ++i)
    sound.samples.push_back(static_cast<std::int16_t>(i * 997u + (i % channels) * 331u));
  return sound;
}
