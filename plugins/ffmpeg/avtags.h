// The tags of a container as libavformat names them, read into song
// information and written from it.
#pragma once

#include "plugins/ffmpeg/avlibrary.h"
#include "zv/songinfo.h"

namespace zvav {

// Fills song_info from the file's tags, then from the stream's for what
// the file lacks (Ogg and WebM keep them with the stream), setting the
// mask bit of each item found.
void readTags(const Library& av, const AVDictionary* file_tags, const AVDictionary* stream_tags,
              zvSongInfo& song_info) noexcept;

// Sets in tags the items of song_info that its mask names, under the keys
// readTags reads; the muxer stores them as its container does.
void writeTags(const Library& av, const zvSongInfo& song_info, AVDictionary** tags) noexcept;

}  // namespace zvav
