// The sound-file writer that output_wav and output_sndfile share: one
// instance type and one set of entry points over libsndfile, driven by
// each plugin's table of file types.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "plugins/common/record.h"
#include "zv/pluginio.h"

namespace zvsnd {

// A file type that its plugin writes itself instead of through libsndfile.
struct OwnFile {
  // The file at path ("-": the standard output) for samples of the format
  // with tags, or NULL with the reason in reason. frames is the length the
  // host said it will write, or 0 when it does not know it.
  void* (*open)(const char* path, int samp_bit, int num_channel, int samp_freq,
                std::int64_t frames, const zvSongInfo& tags, std::span<char> reason);
  // Stores count samples of whole frames, in the data a writer of the
  // width receives; how many it took.
  std::int64_t (*write)(void* file, const void* data, std::int64_t count);
  // Finishes and frees the file: false when some of it did not reach it.
  bool (*close)(void* file);
};

// One file type a writer offers. The player asks for a type by its name or
// description in the 32 bytes of zvWaveInfo's file_type, so both are kept
// shorter than that.
struct WriterType {
  const char* name;
  const char* description;
  const char* filter;
  // File-name extensions that choose the type when no type was asked for.
  std::array<const char*, 2> extensions;
  // libsndfile's major format.
  int major;
  // The subtype that stores samp_bit, or 0 when the type cannot.
  int (*subtype)(int samp_bit);
  int max_channels;
  // Whether the type takes a sampling rate; NULL takes every rate.
  bool (*rate_ok)(int samp_freq);
  // 16-bit data go to libsndfile as 32-bit: its MP3 encoder (1.2.0) copies
  // only half of each block of stereo shorts and fills the rest with noise.
  bool shorts_as_ints;
  // Set when the plugin writes the type itself; libsndfile then only
  // names its width.
  const OwnFile* own_file;
};

// A plugin's file types and what it does with a file name that names none
// of them: write the type at fallback_type, or refuse when it is -1.
struct WriterFamily {
  std::span<const WriterType> types;
  int fallback_type;
};

// A new writer over family, for init_instance; NULL when memory runs out.
void* newWriter(const WriterFamily& family) noexcept;

// is_supported: whether file_name's extension names one of the types.
int writerSupports(const WriterFamily& family, const char* file_name) noexcept;

// The entry points, the same for every family.
int writerFreeInstance(void* instance) noexcept;
int writerSetFileType(void* instance, int index) noexcept;
int writerGetFileTypeIndex(void* instance) noexcept;
int writerSetSongInfo(void* instance, const zvSongInfo* song_info) noexcept;
int writerSetSampBit(void* instance, int samp_bit) noexcept;
int writerGetSampBit(void* instance, int* samp_bit) noexcept;
int writerSetNumChannel(void* instance, int num_channel) noexcept;
int writerGetNumChannel(void* instance, int* num_channel) noexcept;
int writerSetSampFreq(void* instance, double samp_freq) noexcept;
int writerGetSampFreq(void* instance, double* samp_freq) noexcept;
int writerOpen(void* instance, const char* file_name, const char* mode) noexcept;
int writerClose(void* instance) noexcept;
std::int64_t writerGetCurrentPosition(void* instance) noexcept;
int writerWrite(void* instance, const void* data, int length) noexcept;
// The length the host will write, for a file type that can use it.
int writerSetTotalLength(void* instance, std::int64_t length) noexcept;
// Why the last format setter or open refused: the values the file type
// takes, or the system's reason for the file.
const char* writerGetErrorText(void* instance) noexcept;

// The writers' plugin_flags: any number of instances, and 32-bit floats
// handed over as floats.
inline constexpr std::uint32_t kWriterFlags = ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA;

// A writer plugin's whole record: the shared entry points, the family's
// type lists and the plugin's texts. The family and the lists must have
// static storage, since the record points at them.
template <const WriterFamily& family, const auto& names, const auto& descriptions,
          const auto& filters>
constexpr zvIoPluginRec writerRecord(int priority, const char* description,
                                     const char* information) {
  return zvplug::ioRecord({
      .kind = zvplug::IoKind::Output,
      .float_data = (kWriterFlags & ZV_PLUGIN_FLOAT_DATA) != 0,
      .priority = priority,
      .description = description,
      .information = information,
      .instances = {[](const char*) noexcept { return newWriter(family); }, writerFreeInstance},
      .file_types = {names.data(), descriptions.data(), filters.data(), writerSetFileType,
                     writerGetFileTypeIndex},
      .is_supported = [](const char* file_name) noexcept {
        return writerSupports(family, file_name);
      },
      .get_error_text = writerGetErrorText,
      .set_song_info = writerSetSongInfo,
      .set_samp_bit = writerSetSampBit, .get_samp_bit = writerGetSampBit,
      .set_num_channel = writerSetNumChannel, .get_num_channel = writerGetNumChannel,
      .set_samp_freq = writerSetSampFreq, .get_samp_freq = writerGetSampFreq,
      .open = writerOpen, .close = writerClose, .get_current_position = writerGetCurrentPosition,
      .output = {.write = writerWrite, .set_total_length = writerSetTotalLength},
  });
}

// The PCM and floating-point subtypes of the shipped widths, with 8-bit
// data unsigned (as the WAV family stores it) or signed.
int pcmSubtypeUnsigned8(int samp_bit);
int pcmSubtypeSigned8(int samp_bit);

}  // namespace zvsnd
