/* Every field of the I/O record and the song-information record at its
   fixed 64-bit offset and of its size, for abi_layout.c and abi_layout.cpp
   to check as a C and as a C++ compiler sees them. Each defines
   CHECK_FIELD(type, field, offset, size), CHECK_NESTED(type, member,
   offset), CHECK_SIZE(type, size) and CHECK_ALIGN(type, alignment) before
   including this list. */

CHECK_FIELD(zvIoPluginRec, head, 0, 112);
CHECK_FIELD(zvIoPluginRec, device_type, 112, 4);
/* These four bytes bring the offset from 116 to 120, a multiple of 8, so the 8-byte fields that
   follow need no hidden padding. */
CHECK_FIELD(zvIoPluginRec, reserved116, 116, 4);
/* From here each offset is the previous offset plus the previous size, as in 120 + 8 = 128.
   Resizing or inserting a field therefore shifts every later one and fails its check. */
CHECK_FIELD(zvIoPluginRec, file_type_list, 120, 8);
CHECK_FIELD(zvIoPluginRec, file_desc_list, 128, 8);
CHECK_FIELD(zvIoPluginRec, file_filter_list, 136, 8);
CHECK_FIELD(zvIoPluginRec, is_supported, 144, 8);
CHECK_FIELD(zvIoPluginRec, set_file_type, 152, 8);
CHECK_FIELD(zvIoPluginRec, get_file_type_index, 160, 8);
CHECK_FIELD(zvIoPluginRec, get_error_text, 168, 8);
CHECK_FIELD(zvIoPluginRec, set_song_info, 176, 8);
CHECK_FIELD(zvIoPluginRec, get_song_info, 184, 8);
CHECK_FIELD(zvIoPluginRec, get_source_samp_bit, 192, 8);
CHECK_FIELD(zvIoPluginRec, is_length_estimate, 200, 8);
/* Reserved ranges hold their place in the layout: 208 + 16 = 224, where set_buffer_size must
   start. Removing one would move everything after it. */
CHECK_FIELD(zvIoPluginRec, reserved208, 208, 16);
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
/* 352 + 24 = 376, the start of the slots that overlap below. */
CHECK_FIELD(zvIoPluginRec, reserved352, 352, 24);
/* input, output and rw all start at 376, so they share storage, and writing a slot through one of
   them changes what the others hold there. */
CHECK_FIELD(zvIoPluginRec, input, 376, 24);
CHECK_FIELD(zvIoPluginRec, output, 376, 24);
CHECK_FIELD(zvIoPluginRec, rw, 376, 48);
/* The largest of the three overlapping members sets the end: 376 + 48 = 424, whereas input or
   output alone would end at 400. */
CHECK_SIZE(zvIoPluginRec, 424);

/* Each slot is checked twice: at its offset and size within its own struct, then at its offset
   within the whole record, which is 376 plus the first. For seek that is 376 + 8 = 384. */
CHECK_FIELD(zvInputPluginSlots, read, 0, 8);
CHECK_NESTED(zvIoPluginRec, input.read, 376);
CHECK_FIELD(zvInputPluginSlots, seek, 8, 8);
CHECK_NESTED(zvIoPluginRec, input.seek, 384);
CHECK_FIELD(zvInputPluginSlots, get_total_length, 16, 8);
CHECK_NESTED(zvIoPluginRec, input.get_total_length, 392);
CHECK_FIELD(zvOutputPluginSlots, write, 0, 8);
CHECK_NESTED(zvIoPluginRec, output.write, 376);
/* The number in this name is the offset in the whole record, not in this struct, where the field
   sits at 8. */
CHECK_FIELD(zvOutputPluginSlots, reserved384, 8, 8);
CHECK_NESTED(zvIoPluginRec, output.reserved384, 384);
CHECK_FIELD(zvOutputPluginSlots, set_total_length, 16, 8);
CHECK_NESTED(zvIoPluginRec, output.set_total_length, 392);
/* The first three rw slots lie where those of output do, so write and set_total_length have the
   same place in both. */
CHECK_FIELD(zvRwPluginSlots, write, 0, 8);
CHECK_NESTED(zvIoPluginRec, rw.write, 376);
CHECK_FIELD(zvRwPluginSlots, reserved384, 8, 8);
CHECK_NESTED(zvIoPluginRec, rw.reserved384, 384);
CHECK_FIELD(zvRwPluginSlots, set_total_length, 16, 8);
CHECK_NESTED(zvIoPluginRec, rw.set_total_length, 392);
/* The reading slots of rw come after the writing ones, so read is at 376 + 24 = 400 here but at
   376 through input. The two views are not interchangeable for reading. */
CHECK_FIELD(zvRwPluginSlots, read, 24, 8);
CHECK_NESTED(zvIoPluginRec, rw.read, 400);
CHECK_FIELD(zvRwPluginSlots, seek, 32, 8);
CHECK_NESTED(zvIoPluginRec, rw.seek, 408);
CHECK_FIELD(zvRwPluginSlots, get_total_length, 40, 8);
CHECK_NESTED(zvIoPluginRec, rw.get_total_length, 416);
CHECK_SIZE(zvInputPluginSlots, 24);
CHECK_SIZE(zvOutputPluginSlots, 24);
CHECK_SIZE(zvRwPluginSlots, 48);

/* Two 4-byte fields fill the first 8 bytes, so title starts at 8 with no gap. */
CHECK_FIELD(zvSongInfo, info_mask, 0, 4);
CHECK_FIELD(zvSongInfo, track, 4, 4);
CHECK_FIELD(zvSongInfo, title, 8, 128);
CHECK_FIELD(zvSongInfo, artist, 136, 128);
CHECK_FIELD(zvSongInfo, album, 264, 128);
CHECK_FIELD(zvSongInfo, genre, 392, 128);
CHECK_FIELD(zvSongInfo, release, 520, 48);
CHECK_FIELD(zvSongInfo, producer, 568, 64);
/* The text before this ends at 568 + 64 = 632, a multiple of 4, so the four 4-byte fields follow
   without padding and end at 648. */
CHECK_FIELD(zvSongInfo, track_total, 632, 4);
CHECK_FIELD(zvSongInfo, disc, 636, 4);
CHECK_FIELD(zvSongInfo, disc_total, 640, 4);
CHECK_FIELD(zvSongInfo, tempo, 644, 4);
CHECK_FIELD(zvSongInfo, copyright, 648, 128);
CHECK_FIELD(zvSongInfo, engineer, 776, 128);
/* 904 + 48 = 952 keeps composer at its place. */
CHECK_FIELD(zvSongInfo, reserved904, 904, 48);
CHECK_FIELD(zvSongInfo, composer, 952, 80);
CHECK_FIELD(zvSongInfo, software, 1032, 48);
CHECK_FIELD(zvSongInfo, lyricist, 1080, 80);
CHECK_FIELD(zvSongInfo, subject, 1160, 104);
CHECK_FIELD(zvSongInfo, isrc, 1264, 24);
CHECK_FIELD(zvSongInfo, comment, 1288, 128);
/* The last field ends at 1288 + 128 = 1416, already a multiple of 4, so there is no tail padding. */
CHECK_SIZE(zvSongInfo, 1416);
/* An 8-byte aligned member would raise this to 8, and the size check alone could miss it, because
   1416 is also a multiple of 8. */
CHECK_ALIGN(zvSongInfo, 4);
