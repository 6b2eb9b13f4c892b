// The tags libavformat reads from a container, as song information.
#pragma once

#include "plugins/input_ffmpeg/avlibrary.h"
#include "zv/songinfo.h"

namespace zvav {

// Fills song_info from the file's tags, then from the stream's for what
// the file lacks (Ogg and WebM keep them with the stream), setting the
// mask bit of each item found.
void readTags(const Library& av, const AVDictionary* file_tags, const AVDictionary* stream_tags,
              zvSongInfo& song_info) noexcept;

}  // namespace zvav
