// libvorbisfile, loaded the first time a long Ogg Vorbis file is opened:
// the decoders that read such a file on several cores go through it. Short
// files and every other format never load it.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace zvsndin {

// The functions the decoders call.
struct VorbisFileLibrary {
  decltype(&::ov_open_callbacks) open_callbacks;
  decltype(&::ov_clear) clear;
  decltype(&::ov_streams) streams;
  decltype(&::ov_info) info;
  decltype(&::ov_pcm_total) pcm_total;
  decltype(&::ov_pcm_tell) pcm_tell;
  decltype(&::ov_pcm_seek) pcm_seek;
  decltype(&::ov_read_float) read_float;
};

// The library, loaded on the first call; NULL when it cannot be, for as
// long as the plugin is loaded (libsndfile then reads every file).
const VorbisFileLibrary* vorbisFile() noexcept;

}  // namespace zvsndin
