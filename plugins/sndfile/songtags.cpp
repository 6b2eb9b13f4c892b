/*
 * Carries song information between a zvSongInfo record and libsndfile's strings, both ways from
 * one table that ties each text string to its mask bit and its bytes in the record. Reading only
 * adds: a text that is present fills its field and sets its bit, and bits already set stay, so the
 * caller starts with a clear mask. Writing walks the same table through forEachTag and skips items
 * whose bit is clear. The track is handled apart, since the record holds it as numbers.
 */
#include "plugins/sndfile/songtags.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include "plugins/common/text.h"

namespace zvsnd {

namespace {

// One text item of the record, by its place in the record, and the
// libsndfile string that carries it.
struct TextTag {
  int sf_string;
  std::uint32_t bit;
  std::size_t offset;
  std::size_t size;
};

// Offset and size come from the same member, so an entry cannot pair one field's start with
// another's length.
#define ZVSND_TAG(sf_string, bit, member) \
  TextTag { sf_string, bit, offsetof(zvSongInfo, member), sizeof(zvSongInfo::member) }

constexpr std::array<TextTag, 8> kTextTags = {{
    ZVSND_TAG(SF_STR_TITLE, ZV_SONG_INFO_TITLE, title),
    ZVSND_TAG(SF_STR_ARTIST, ZV_SONG_INFO_ARTIST, artist),
    ZVSND_TAG(SF_STR_ALBUM, ZV_SONG_INFO_ALBUM, album),
    ZVSND_TAG(SF_STR_GENRE, ZV_SONG_INFO_GENRE, genre),
    ZVSND_TAG(SF_STR_DATE, ZV_SONG_INFO_RELEASE, release),
    ZVSND_TAG(SF_STR_COMMENT, ZV_SONG_INFO_COMMENT, comment),
    ZVSND_TAG(SF_STR_COPYRIGHT, ZV_SONG_INFO_COPYRIGHT, copyright),
    ZVSND_TAG(SF_STR_SOFTWARE, ZV_SONG_INFO_SOFTWARE, software),
}};
#undef ZVSND_TAG

// writeTags copies each text into a buffer of the largest field's size.
static_assert(std::ranges::all_of(kTextTags,
                                  [](const TextTag& tag) { return tag.size <= sizeof zvSongInfo::title; }));

std::span<char> field(zvSongInfo& song_info, const TextTag& tag) {
  return {reinterpret_cast<char*>(&song_info) + tag.offset, tag.size};
}

std::span<const char> field(const zvSongInfo& song_info, const TextTag& tag) {
  return {reinterpret_cast<const char*>(&song_info) + tag.offset, tag.size};
}

// "3" sets the number and its bit, "3/12" the total and its bit too; text that does not parse
// leaves the record as it was.
void readTrack(std::string_view text, zvSongInfo& song_info) {
  zvplug::Count count;
  if (!zvplug::parseCount(text, count)) return;
  song_info.track = count.number;
  song_info.info_mask |= ZV_SONG_INFO_TRACK;
  if (!count.has_total) return;
  song_info.track_total = count.total;
  song_info.info_mask |= ZV_SONG_INFO_TRACK_TOTAL;
}

// "3" or "3/12".
void trackText(const zvSongInfo& song_info, char (&text)[32]) {
  // Two ints of up to 11 characters, the slash and the terminator need 24 of the 32 bytes.
  if ((song_info.info_mask & ZV_SONG_INFO_TRACK_TOTAL) != 0) {
    std::snprintf(text, sizeof text, "%d/%d", song_info.track, song_info.track_total);
  } else {
    std::snprintf(text, sizeof text, "%d", song_info.track);
  }
}

}  // namespace

void readTags(SNDFILE* file, zvSongInfo& song_info) noexcept {
  // The callback takes user as const, but sf_get_string wants a plain SNDFILE*; the pointer
  // started as one, so the cast only restores its type.
  readTags([](int sf_string, const void* user) {
    return sf_get_string(static_cast<SNDFILE*>(const_cast<void*>(user)), sf_string);
  }, file, song_info);
}

void readTags(const char* (*text)(int sf_string, const void* user), const void* user,
              zvSongInfo& song_info) noexcept {
  for (const TextTag& tag : kTextTags) {
    const char* item = text(tag.sf_string, user);
    if (item == nullptr || item[0] == '\0') continue;
    zvplug::copyToField(field(song_info, tag), item);
    song_info.info_mask |= tag.bit;
  }
  if (const char* track = text(SF_STR_TRACKNUMBER, user)) readTrack(track, song_info);
}

void forEachTag(const zvSongInfo& song_info,
                void (*each)(int sf_string, const char* text, void* user), void* user) noexcept {
  for (const TextTag& tag : kTextTags) {
    if ((song_info.info_mask & tag.bit) == 0) continue;
    // The record's texts should end within their fields, but need not.
    char terminated[sizeof song_info.title + 1];
    // fieldText gets the field's size as its bound, and the extra byte leaves room to terminate a
    // text that fills even the largest field. The buffer is local: each may use the pointer only
    // during its call.
    zvplug::copyToField(terminated, zvplug::fieldText(field(song_info, tag)));
    if (terminated[0] != '\0') each(tag.sf_string, terminated, user);
  }
  // A total without a track number is not passed on.
  if ((song_info.info_mask & ZV_SONG_INFO_TRACK) != 0) {
    char text[32];
    trackText(song_info, text);
    each(SF_STR_TRACKNUMBER, text, user);
  }
}

void writeTags(SNDFILE* file, const zvSongInfo& song_info) noexcept {
  forEachTag(
      song_info,
      [](int sf_string, const char* text, void* user) {
        sf_set_string(static_cast<SNDFILE*>(user), sf_string, text);
      },
      file);
}

}  // namespace zvsnd
