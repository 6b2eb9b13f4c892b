// libvorbisfile, loaded the first time a long Ogg Vorbis file is opened:
// the decoders that read such a file on several cores go through it. Short
// files and every other format never load it.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "plugins/common/lazylibrary.h"

namespace zvsndin {

#define ZV_VORBISFILE_FUNCTIONS(X)                                                  \
  X(ov_open_callbacks) X(ov_clear) X(ov_streams) X(ov_info) X(ov_pcm_total)         \
  X(ov_pcm_tell) X(ov_pcm_seek) X(ov_read_float)

// The functions the decoders call.
struct VorbisFileLibrary {
  ZV_VORBISFILE_FUNCTIONS(ZV_LAZY_POINTER)
};

// The library, loaded on the first call; NULL when it cannot be, for as
// long as the plugin is loaded (libsndfile then reads every file).
const VorbisFileLibrary* vorbisFile() noexcept;

}  // namespace zvsndin
