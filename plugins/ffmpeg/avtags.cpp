/*
 * Carries song information between FFmpeg's dictionaries and the host's zvSongInfo through two
 * tables that pair a dictionary key with members and their info_mask bits. Reading looks a key up
 * in the file's tags, then the stream's, stores the value and sets its bit; writing takes only
 * items whose bit is set. Both directions walk the same tables, so a new row is read and written
 * alike.
 */
#include "plugins/ffmpeg/avtags.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include "plugins/common/text.h"

namespace zvav {

namespace {

// One text item of the record and the key libavformat gives it under.
struct TextTag {
  const char* key;
  std::uint32_t bit;
  std::size_t offset;
  std::size_t size;
};

// Offset and size come from the member itself, so a row follows a change of the field's length.
// The member must be a char array: for a pointer, sizeof would give the pointer's size.
#define ZVAV_TAG(key, bit, member) \
  TextTag { key, bit, offsetof(zvSongInfo, member), sizeof(zvSongInfo::member) }

constexpr std::array<TextTag, 9> kTextTags = {{
    ZVAV_TAG("title", ZV_SONG_INFO_TITLE, title),
    ZVAV_TAG("artist", ZV_SONG_INFO_ARTIST, artist),
    ZVAV_TAG("album", ZV_SONG_INFO_ALBUM, album),
    ZVAV_TAG("genre", ZV_SONG_INFO_GENRE, genre),
    ZVAV_TAG("date", ZV_SONG_INFO_RELEASE, release),
    ZVAV_TAG("comment", ZV_SONG_INFO_COMMENT, comment),
    ZVAV_TAG("composer", ZV_SONG_INFO_COMPOSER, composer),
    ZVAV_TAG("copyright", ZV_SONG_INFO_COPYRIGHT, copyright),
    ZVAV_TAG("encoder", ZV_SONG_INFO_SOFTWARE, software),
}};
#undef ZVAV_TAG

// A number and a total ("3", "3/12"), with the members and bits they go to.
struct CountTag {
  const char* key;
  std::uint32_t bit;
  std::int32_t zvSongInfo::*number;
  std::uint32_t total_bit;
  std::int32_t zvSongInfo::*total;
};

constexpr std::array<CountTag, 2> kCountTags = {{
    {"track", ZV_SONG_INFO_TRACK, &zvSongInfo::track, ZV_SONG_INFO_TRACK_TOTAL,
     &zvSongInfo::track_total},
    {"disc", ZV_SONG_INFO_DISC, &zvSongInfo::disc, ZV_SONG_INFO_DISC_TOTAL,
     &zvSongInfo::disc_total},
}};

std::span<char> field(zvSongInfo& song_info, const TextTag& tag) {
  return {reinterpret_cast<char*>(&song_info) + tag.offset, tag.size};
}

std::span<const char> field(const zvSongInfo& song_info, const TextTag& tag) {
  return {reinterpret_cast<const char*>(&song_info) + tag.offset, tag.size};
}

// "3/12" stores 3 and 12 and sets both bits; "3" leaves the total and its bit alone, and a text
// without a number changes nothing.
void readCount(std::string_view text, const CountTag& tag, zvSongInfo& song_info) {
  zvplug::Count count;
  if (!zvplug::parseCount(text, count)) return;
  song_info.*tag.number = count.number;
  song_info.info_mask |= tag.bit;
  if (!count.has_total) return;
  song_info.*tag.total = count.total;
  song_info.info_mask |= tag.total_bit;
}

// The value of key in the file's tags, else in the stream's; nullptr when
// neither has a value that is not empty.
const char* valueOf(const Library& av, const AVDictionary* file_tags,
                    const AVDictionary* stream_tags, const char* key) {
  for (const AVDictionary* tags : {file_tags, stream_tags}) {
    // With flags 0 the whole key must match, in any letter case; a null dictionary gives no entry.
    const AVDictionaryEntry* entry = av.av_dict_get(tags, key, nullptr, 0);
    if (entry != nullptr && entry->value != nullptr && entry->value[0] != '\0') return entry->value;
  }
  return nullptr;
}

}  // namespace

// Bits are only added: an item with no tag keeps the value and bit the caller left in song_info.
void readTags(const Library& av, const AVDictionary* file_tags, const AVDictionary* stream_tags,
              zvSongInfo& song_info) noexcept {
  for (const TextTag& tag : kTextTags) {
    const char* value = valueOf(av, file_tags, stream_tags, tag.key);
    if (value == nullptr) continue;
    zvplug::copyToField(field(song_info, tag), value);
    song_info.info_mask |= tag.bit;
  }
  for (const CountTag& tag : kCountTags) {
    if (const char* value = valueOf(av, file_tags, stream_tags, tag.key))
      readCount(value, tag, song_info);
  }
}

void writeTags(const Library& av, const zvSongInfo& song_info, AVDictionary** tags) noexcept {
  char text[256];
  for (const TextTag& tag : kTextTags) {
    if ((song_info.info_mask & tag.bit) == 0) continue;
    const std::string_view value = zvplug::fieldText(field(song_info, tag));
    // The field may be full with no terminator, so the precision bounds the read and text supplies
    // the terminator av_dict_set needs, cutting at 255 bytes.
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(value.size()), value.data());
    if (text[0] != '\0') av.av_dict_set(tags, tag.key, text, 0);
  }
  for (const CountTag& tag : kCountTags) {
    // The number decides: a total whose number bit is unset is not written.
    if ((song_info.info_mask & tag.bit) == 0) continue;
    if ((song_info.info_mask & tag.total_bit) != 0) {
      std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(song_info.*tag.number),
                    static_cast<int>(song_info.*tag.total));
    } else {
      std::snprintf(text, sizeof text, "%d", static_cast<int>(song_info.*tag.number));
    }
    av.av_dict_set(tags, tag.key, text, 0);
  }
}

}  // namespace zvav
