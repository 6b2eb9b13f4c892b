// The I/O record and the song-information record as a C++ compiler sees
// them: every field at its fixed 64-bit offset and of its size, the entry
// types plugins implement, and the constants they are built against.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zv/pluginio.h"
#include "zv/songinfo.h"

#define CHECK_FIELD(type, field, offset, size)          \
  static_assert(offsetof(type, field) == (offset));     \
  static_assert(sizeof(decltype(type::field)) == (size))

static_assert(std::is_standard_layout_v<zvIoPluginRec>);
static_assert(std::is_standard_layout_v<zvSongInfo>);
static_assert(std::is_trivially_copyable_v<zvSongInfo>);

CHECK_FIELD(zvIoPluginRec, head, 0, 112);
CHECK_FIELD(zvIoPluginRec, device_type, 112, 4);
CHECK_FIELD(zvIoPluginRec, reserved116, 116, 4);
CHECK_FIELD(zvIoPluginRec, file_type_list, 120, 8);
CHECK_FIELD(zvIoPluginRec, file_desc_list, 128, 8);
CHECK_FIELD(zvIoPluginRec, file_filter_list, 136, 8);
CHECK_FIELD(zvIoPluginRec, is_supported, 144, 8);
CHECK_FIELD(zvIoPluginRec, set_file_type, 152, 8);
CHECK_FIELD(zvIoPluginRec, get_file_type_index, 160, 8);
CHECK_FIELD(zvIoPluginRec, get_error_text, 168, 8);
CHECK_FIELD(zvIoPluginRec, set_song_info, 176, 8);
CHECK_FIELD(zvIoPluginRec, get_song_info, 184, 8);
CHECK_FIELD(zvIoPluginRec, reserved192, 192, 32);
CHECK_FIELD(zvIoPluginRec, set_buffer_size, 224, 8);
CHECK_FIELD(zvIoPluginRec, get_buffer_size, 232, 8);
CHECK_FIELD(zvIoPluginRec, reserved240, 240, 16);
CHECK_FIELD(zvIoPluginRec, set_samp_bit, 256, 8);
CHECK_FIELD(zvIoPluginRec, get_samp_bit, 264, 8);
CHECK_FIELD(zvIoPluginRec, set_num_channel, 272, 8);
CHECK_FIELD(zvIoPluginRec, get_num_channel, 280, 8);
CHECK_FIELD(zvIoPluginRec, set_samp_freq, 288, 8);
CHECK_FIELD(zvIoPluginRec, get_samp_freq, 296, 8);
CHECK_FIELD(zvIoPluginRec, reserved304, 304, 16);
CHECK_FIELD(zvIoPluginRec, open, 320, 8);
CHECK_FIELD(zvIoPluginRec, close, 328, 8);
CHECK_FIELD(zvIoPluginRec, reserved336, 336, 8);
CHECK_FIELD(zvIoPluginRec, get_current_position, 344, 8);
CHECK_FIELD(zvIoPluginRec, reserved352, 352, 24);
CHECK_FIELD(zvIoPluginRec, input, 376, 24);
CHECK_FIELD(zvIoPluginRec, output, 376, 24);
CHECK_FIELD(zvIoPluginRec, rw, 376, 48);
static_assert(sizeof(zvIoPluginRec) == 424);

CHECK_FIELD(zvInputPluginSlots, read, 0, 8);
CHECK_FIELD(zvInputPluginSlots, seek, 8, 8);
CHECK_FIELD(zvInputPluginSlots, get_total_length, 16, 8);
CHECK_FIELD(zvOutputPluginSlots, write, 0, 8);
CHECK_FIELD(zvOutputPluginSlots, reserved384, 8, 8);
CHECK_FIELD(zvOutputPluginSlots, set_total_length, 16, 8);
CHECK_FIELD(zvRwPluginSlots, write, 0, 8);
CHECK_FIELD(zvRwPluginSlots, reserved384, 8, 8);
CHECK_FIELD(zvRwPluginSlots, set_total_length, 16, 8);
CHECK_FIELD(zvRwPluginSlots, read, 24, 8);
CHECK_FIELD(zvRwPluginSlots, seek, 32, 8);
CHECK_FIELD(zvRwPluginSlots, get_total_length, 40, 8);
static_assert(sizeof(zvInputPluginSlots) == 24);
static_assert(sizeof(zvOutputPluginSlots) == 24);
static_assert(sizeof(zvRwPluginSlots) == 48);

CHECK_FIELD(zvSongInfo, info_mask, 0, 4);
CHECK_FIELD(zvSongInfo, track, 4, 4);
CHECK_FIELD(zvSongInfo, title, 8, 128);
CHECK_FIELD(zvSongInfo, artist, 136, 128);
CHECK_FIELD(zvSongInfo, album, 264, 128);
CHECK_FIELD(zvSongInfo, genre, 392, 128);
CHECK_FIELD(zvSongInfo, release, 520, 48);
CHECK_FIELD(zvSongInfo, producer, 568, 64);
CHECK_FIELD(zvSongInfo, track_total, 632, 4);
CHECK_FIELD(zvSongInfo, disc, 636, 4);
CHECK_FIELD(zvSongInfo, disc_total, 640, 4);
CHECK_FIELD(zvSongInfo, tempo, 644, 4);
CHECK_FIELD(zvSongInfo, copyright, 648, 128);
CHECK_FIELD(zvSongInfo, engineer, 776, 128);
CHECK_FIELD(zvSongInfo, reserved904, 904, 48);
CHECK_FIELD(zvSongInfo, composer, 952, 80);
CHECK_FIELD(zvSongInfo, software, 1032, 48);
CHECK_FIELD(zvSongInfo, lyricist, 1080, 80);
CHECK_FIELD(zvSongInfo, subject, 1160, 104);
CHECK_FIELD(zvSongInfo, isrc, 1264, 24);
CHECK_FIELD(zvSongInfo, comment, 1288, 128);
static_assert(sizeof(zvSongInfo) == 1416);
static_assert(alignof(zvSongInfo) == 4);

// The entry types: ints of 32 bits for "bool" and counts, 64 bits for frames.
static_assert(std::is_same_v<decltype(zvIoPluginRec::device_type), int32_t>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::is_supported), int (*)(const char*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::set_file_type), int (*)(void*, int)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_file_type_index), int (*)(void*)>);
static_assert(
    std::is_same_v<decltype(zvIoPluginRec::get_error_text), const char* (*)(void*)>);
static_assert(
    std::is_same_v<decltype(zvIoPluginRec::set_song_info), int (*)(void*, const zvSongInfo*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_song_info), int (*)(void*, zvSongInfo*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_samp_bit), int (*)(void*, int*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::set_samp_freq), int (*)(void*, double)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::get_samp_freq), int (*)(void*, double*)>);
static_assert(std::is_same_v<decltype(zvIoPluginRec::open),
                             int (*)(void*, const char*, const char*)>);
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
