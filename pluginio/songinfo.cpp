// Clearing and showing song information.
#include <cstdio>
#include <cstring>

#include "pluginio/pluginio.h"
#include "pluginio/traces.h"
#include "runtime/diagnostics.h"

namespace {

// Prints the items of one record, each after the prefix.
class SongInfoPrinter {
 public:
  SongInfoPrinter(const zvSongInfo& info, const char* prefix, std::FILE* stream)
      : mask_(info.info_mask), prefix_(prefix), stream_(stream) {}

  // A text item. The field is copied with a terminator of its own: a
  // plugin that filled it to the end must not make the line run on into
  // the next field.
  template <std::size_t Size>
  void text(uint32_t bit, const char* format, const char (&field)[Size]) {
    if (!has(bit)) return;
    char bounded[Size + 1];
    std::memcpy(bounded, field, Size);
    bounded[Size] = '\0';
    startLine();
    std::fprintf(stream_, format, bounded);
  }

  // A number, with its total when the total's bit is set too.
  void number(uint32_t bit, uint32_t total_bit, const char* with_total, const char* alone,
              int32_t value, int32_t total) {
    if (!has(bit)) return;
    startLine();
    if (has(total_bit)) {
      std::fprintf(stream_, with_total, static_cast<long>(value), static_cast<long>(total));
    } else {
      std::fprintf(stream_, alone, static_cast<long>(value));
    }
  }

 private:
  bool has(uint32_t bit) const { return (mask_ & bit) != 0; }
  void startLine() {
    if (prefix_ != nullptr) std::fputs(prefix_, stream_);
  }

  uint32_t mask_;
  const char* prefix_;
  std::FILE* stream_;
};

}  // namespace

int zvInitSongInfo(zvSongInfo* song_info) {
  if (song_info == nullptr) return ZV_FALSE;
  std::memset(song_info, 0, sizeof *song_info);
  return ZV_TRUE;
}

// The order is the display's own, not that of the bits.
int zvShowSongInfoV2(const zvSongInfo* song_info, const char* prefix, FILE* stream) {
  if (song_info == nullptr) return ZV_FALSE;
  const zvSongInfo& info = *song_info;
  traceSongInfoMask(static_cast<long>(info.info_mask));
  SongInfoPrinter print(info, prefix, stream != nullptr ? stream : zvGetStderr());
  // fixed texts
  print.text(ZV_SONG_INFO_TITLE, "Title: %s\n", info.title);
  print.text(ZV_SONG_INFO_ARTIST, "Artist: %s\n", info.artist);
  print.text(ZV_SONG_INFO_ALBUM_ARTIST, "Album Artist: %s\n", info.artist);
  print.text(ZV_SONG_INFO_ALBUM, "Album: %s\n", info.album);
  print.text(ZV_SONG_INFO_GENRE, "Genre: %s\n", info.genre);
  print.text(ZV_SONG_INFO_RELEASE, "Release: %s\n", info.release);
  print.number(ZV_SONG_INFO_TRACK, ZV_SONG_INFO_TRACK_TOTAL, "Track: %ld / %ld\n",
               "Track: %ld\n", info.track, info.track_total);
  print.number(ZV_SONG_INFO_DISC, ZV_SONG_INFO_DISC_TOTAL, "Disc: %ld / %ld\n", "Disc: %ld\n",
               info.disc, info.disc_total);
  print.number(ZV_SONG_INFO_TEMPO, 0, nullptr, "Tempo: %ld\n", info.tempo, 0);
  print.text(ZV_SONG_INFO_COMPOSER, "Composer: %s\n", info.composer);
  print.text(ZV_SONG_INFO_LYRICIST, "Lyricist: %s\n", info.lyricist);
  print.text(ZV_SONG_INFO_PRODUCER, "Producer: %s\n", info.producer);
  print.text(ZV_SONG_INFO_COPYRIGHT, "Copyright: %s\n", info.copyright);
  print.text(ZV_SONG_INFO_ENGINEER, "Engineer: %s\n", info.engineer);
  print.text(ZV_SONG_INFO_ISRC, "ISRC: %s\n", info.isrc);
  print.text(ZV_SONG_INFO_SOFTWARE, "Software: %s\n", info.software);
  print.text(ZV_SONG_INFO_SUBJECT, "Subject: %s\n", info.subject);
  print.text(ZV_SONG_INFO_COMMENT, "Comment: %s\n", info.comment);
  return ZV_TRUE;
}

int zvShowSongInfo(const zvSongInfo* song_info, const char* prefix, FILE* stream) {
  return zvShowSongInfoV2(song_info, prefix, stream);
}
