// The file type of an open file in words: its codec and, when the codec
// sits in one, its container ("AAC (LC) in MPEG-4", "FLAC in Matroska").
#pragma once

#include <span>

#include "plugins/ffmpeg/avlibrary.h"

namespace zvav {

// Writes the description of the stream codec decodes from container into
// text, cut to fit; a codec or container without a name of its own is
// named as FFmpeg names it.
void describeFile(const AVFormatContext& container, const AVCodecContext& codec,
                  std::span<char> text) noexcept;

}  // namespace zvav
