/* The song-information record: the tags of a sound file, exchanged between
   the host and input and output plugins (get_song_info and set_song_info in
   <zv/pluginio.h>). The layout is fixed to the byte (1416 bytes, 4-byte
   alignment); the offset of each field is given before it.

   A field counts only when its bit in info_mask is set. Texts are stored
   inside the record, NUL-terminated, and must end within their field. The
   record belongs to whoever passes it: a plugin fills or reads it during
   the call and keeps no pointer into it. */
#ifndef ZV_SONGINFO_H
#define ZV_SONGINFO_H

#include <stdint.h>

#include "zv/export.h"

/* info_mask bits. */
#define ZV_SONG_INFO_TRACK 0x1
#define ZV_SONG_INFO_TITLE 0x2
#define ZV_SONG_INFO_ARTIST 0x4
#define ZV_SONG_INFO_ALBUM 0x8
#define ZV_SONG_INFO_GENRE 0x10
#define ZV_SONG_INFO_RELEASE 0x20
#define ZV_SONG_INFO_COPYRIGHT 0x40
#define ZV_SONG_INFO_ENGINEER 0x80
#define ZV_SONG_INFO_SOFTWARE 0x200
#define ZV_SONG_INFO_SUBJECT 0x400
#define ZV_SONG_INFO_COMMENT 0x800
/* The album artist. It has no text of its own: artist holds it. */
#define ZV_SONG_INFO_ALBUM_ARTIST 0x1000
#define ZV_SONG_INFO_COMPOSER 0x2000
#define ZV_SONG_INFO_LYRICIST 0x4000
#define ZV_SONG_INFO_PRODUCER 0x8000
#define ZV_SONG_INFO_ISRC 0x10000
#define ZV_SONG_INFO_TRACK_TOTAL 0x20000
#define ZV_SONG_INFO_DISC 0x40000
#define ZV_SONG_INFO_DISC_TOTAL 0x80000
#define ZV_SONG_INFO_TEMPO 0x100000

ZV_BEGIN_DECLS

typedef struct zvSongInfo {
  /* 0. ZV_SONG_INFO_* bits of the items present. */
  uint32_t info_mask;
  /* 4. Track number. */
  int32_t track;
  /* 8. */
  char title[128];
  /* 136. Also the album artist under ZV_SONG_INFO_ALBUM_ARTIST. */
  char artist[128];
  /* 264. */
  char album[128];
  /* 392. */
  char genre[128];
  /* 520. Release date or year, as the file gives it. */
  char release[48];
  /* 568. */
  char producer[64];
  /* 632. Number of tracks. */
  int32_t track_total;
  /* 636. Disc number. */
  int32_t disc;
  /* 640. Number of discs. */
  int32_t disc_total;
  /* 644. Beats per minute. */
  int32_t tempo;
  /* 648. */
  char copyright[128];
  /* 776. */
  char engineer[128];
  /* 904. Reserved: the host only ever clears it. */
  char reserved904[48];
  /* 952. */
  char composer[80];
  /* 1032. The software that made the file. */
  char software[48];
  /* 1080. */
  char lyricist[80];
  /* 1160. */
  char subject[104];
  /* 1264. International Standard Recording Code. */
  char isrc[24];
  /* 1288. */
  char comment[128];
} zvSongInfo;

ZV_END_DECLS

#endif
