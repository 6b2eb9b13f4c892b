// The I/O record and the song-information record as a C++ compiler sees
// them: every field at its fixed 64-bit offset and of its size, the entry
// types plugins implement, and the constants they are built against.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zv/pluginio.h"
#include "zv/songinfo.h"

// decltype(type::field) names the member without needing an object, so its size can be taken at
// compile time. The last assertion has no semicolon because each line of the list ends with one.
#define CHECK_FIELD(type, field, offset, size)          \
  static_assert(offsetof(type, field) == (offset));     \
  static_assert(sizeof(decltype(type::field)) == (size))
// Only the offset is checked for a dotted member such as input.read; its size is covered by the
// CHECK_FIELD line of the slots struct.
#define CHECK_NESTED(type, member, offset) static_assert(offsetof(type, member) == (offset))
#define CHECK_SIZE(type, size) static_assert(sizeof(type) == (size))
#define CHECK_ALIGN(type, alignment) static_assert(alignof(type) == (alignment))

// offsetof is only sure to work on standard-layout types, so these checks back the list that
// relies on it.
static_assert(std::is_standard_layout_v<zvIoPluginRec>);
static_assert(std::is_standard_layout_v<zvSongInfo>);
// Copying or filling the record as raw bytes, as memcpy and memset do, needs this property.
static_assert(std::is_trivially_copyable_v<zvSongInfo>);

#include "abi_fields.h"

// The entry types: ints of 32 bits for "bool" and counts, 64 bits for frames.
static_assert(std::is_same_v<decltype(zvIoPluginRec::device_type), int32_t>);
// This entry takes no instance, only a name, so a file can be offered to a plugin before an
// instance exists.
static_assert(std::is_same_v<decltype(zvIoPluginRec::is_supported), int (*)(const char*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::set_file_type), int (*)(void*, int)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_file_type_index), int (*)(void*)>);
static_assert(
    std::is_same_v<decltype(zvIoPluginRec::get_error_text), const char* (*)(void*)>);
// The host's tags go in through a pointer to const, while get_song_info below gets a writable
// record to fill.
static_assert(
    std::is_same_v<decltype(zvIoPluginRec::set_song_info), int (*)(void*, const zvSongInfo*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_song_info), int (*)(void*, zvSongInfo*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_samp_bit), int (*)(void*, int*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::set_samp_freq), int (*)(void*, double)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_samp_freq), int (*)(void*, double*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::open),
                             int (*)(void*, const char*, const char*)>);
// The position is the return value itself; the getters for bits and rate instead return an int and
// write their value through a pointer.
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_current_position), int64_t (*)(void*)>);
static_assert(std::is_same_v<decltype(zvInputPluginSlots::read), int (*)(void*, void*, int)>);
static_assert(std::is_same_v<decltype(zvInputPluginSlots::seek), int (*)(void*, int64_t)>);
static_assert(std::is_same_v<decltype(zvInputPluginSlots::get_total_length), int64_t (*)(void*)>);
static_assert(
    std::is_same_v<decltype(zvOutputPluginSlots::write), int (*)(void*, const void*, int)>);
static_assert(
    std::is_same_v<decltype(zvOutputPluginSlots::set_total_length), int (*)(void*, int64_t)>);
static_assert(std::is_same_v<decltype(zvSongInfo::info_mask), uint32_t>);

// The read-write slots begin with an output's, so a writer reaches both
// kinds through one view.
static_assert(offsetof(zvRwPluginSlots, write) == offsetof(zvOutputPluginSlots, write));
// Both are at 16, behind write at 0 and a reserved slot at 8.
static_assert(offsetof(zvRwPluginSlots, set_total_length) ==
              offsetof(zvOutputPluginSlots, set_total_length));

static_assert(ZV_PLUGIN_DEVICE_FILE == 0 && ZV_PLUGIN_DEVICE_AUDIO == 1);
static_assert(ZV_PLUGIN_ERROR == -1 && ZV_PLUGIN_ERROR_LOAD == -5 &&
              ZV_PLUGIN_ERROR_NOT_FOUND == -6 && ZV_PLUGIN_ERROR_INSTANTIATABLE == -7 &&
              ZV_PLUGIN_ERROR_INIT_INSTANCE == -8 && ZV_PLUGIN_ERROR_FILE_TYPE == -11 &&
              ZV_PLUGIN_ERROR_SAMP_FREQ == -12 && ZV_PLUGIN_ERROR_SAMP_BIT == -13 &&
              ZV_PLUGIN_ERROR_NUM_CHANNEL == -14);
static_assert(ZV_SONG_INFO_TRACK == 0x1 && ZV_SONG_INFO_TITLE == 0x2 &&
              ZV_SONG_INFO_ARTIST == 0x4 && ZV_SONG_INFO_ALBUM == 0x8 &&
              ZV_SONG_INFO_GENRE == 0x10 && ZV_SONG_INFO_RELEASE == 0x20 &&
              ZV_SONG_INFO_COPYRIGHT == 0x40 && ZV_SONG_INFO_ENGINEER == 0x80 &&
              ZV_SONG_INFO_SOFTWARE == 0x200 && ZV_SONG_INFO_SUBJECT == 0x400 &&
              ZV_SONG_INFO_COMMENT == 0x800 && ZV_SONG_INFO_ALBUM_ARTIST == 0x1000 &&
              ZV_SONG_INFO_COMPOSER == 0x2000 && ZV_SONG_INFO_LYRICIST == 0x4000 &&
              ZV_SONG_INFO_PRODUCER == 0x8000 && ZV_SONG_INFO_ISRC == 0x10000 &&
              ZV_SONG_INFO_TRACK_TOTAL == 0x20000 && ZV_SONG_INFO_DISC == 0x40000 &&
              ZV_SONG_INFO_DISC_TOTAL == 0x80000 && ZV_SONG_INFO_TEMPO == 0x100000);
