// Song information kept in a sound file through libsndfile's string
// fields: title, artist, album, genre, date, track number, comment,
// copyright and software.
#pragma once

#include <sndfile.h>

#include "zv/songinfo.h"

namespace zvsnd {

// Fills song_info with the tags of an open file, setting the mask bit of
// each tag that is present and not empty.
void readTags(SNDFILE* file, zvSongInfo& song_info) noexcept;

// The same from texts that text gives for each libsndfile string, NULL
// for one that is absent.
void readTags(const char* (*text)(int sf_string, const void* user), const void* user,
              zvSongInfo& song_info) noexcept;

// Hands libsndfile the items of song_info whose mask bit is set. Formats
// that cannot keep an item refuse it quietly.
void writeTags(SNDFILE* file, const zvSongInfo& song_info) noexcept;

// Calls each with the libsndfile string and the terminated text of every
// item of song_info that writeTags hands over, the track as "3" or "3/12".
void forEachTag(const zvSongInfo& song_info,
                void (*each)(int sf_string, const char* text, void* user), void* user) noexcept;

}  // namespace zvsnd
