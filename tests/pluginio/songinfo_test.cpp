// Clearing and showing song information: which lines, in which order,
// after which prefix, on which stream.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "pluginio/pluginio.h"
#include "tests/support/capturedstream.h"
#include "tests/plugin/pluginfixtures.h"

namespace {

// A record with every item filled and a distinct text in each.
zvSongInfo fullRecord(uint32_t mask) {
  zvSongInfo info;
  // Clearing first leaves zeros behind each short text copied below, and in any item not set here.
  zvInitSongInfo(&info);
  // The mask alone selects what is shown. The items are filled whatever its value, so a line
  // missing from the output means its bit was clear, not that the item was empty.
  info.info_mask = mask;
  info.track = 3;
  info.track_total = 12;
  info.disc = 2;
  info.disc_total = 3;
  info.tempo = 120;
  std::strcpy(info.title, "T");
  std::strcpy(info.artist, "A");
  std::strcpy(info.album, "Al");
  std::strcpy(info.genre, "G");
  std::strcpy(info.release, "1999");
  std::strcpy(info.producer, "P");
  std::strcpy(info.copyright, "C");
  std::strcpy(info.engineer, "E");
  std::strcpy(info.composer, "Co");
  std::strcpy(info.software, "S");
  std::strcpy(info.lyricist, "L");
  std::strcpy(info.subject, "Su");
  std::strcpy(info.isrc, "I");
  std::strcpy(info.comment, "Cm");
  return info;
}

// Returns what one call writes for info. The success check sits in here, so a mask that selects
// nothing must still return ZV_TRUE while giving an empty text.
std::string shown(const zvSongInfo& info, const char* prefix = nullptr) {
  CapturedStream out;
  EXPECT_EQ(zvShowSongInfoV2(&info, prefix, out.file()), ZV_TRUE);
  return out.text();
}

struct ShowCase {
  const char* name;
  uint32_t mask;
  const char* prefix;
  const char* lines;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class ShowSongInfoTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowSongInfoTest, PresentItemsInTheDisplayOrder) {
  EXPECT_EQ(shown(fullRecord(GetParam().mask), GetParam().prefix), GetParam().lines);
}

// Masks combine by OR: 0x1004 is 0x1000 | 0x4, and both of its lines show the one artist text. A
// total adds only " / 12" or " / 3" to its number's line and gives no line by itself. The last
// case sets all 32 bits, so bits without an item must add nothing to its 18 lines.
INSTANTIATE_TEST_SUITE_P(
    Items, ShowSongInfoTest,
    ::testing::Values(
        ShowCase{"nothing", 0, nullptr, ""},
        ShowCase{"title then artist", 0x6, nullptr, "Title: T\nArtist: A\n"},
        ShowCase{"album artist is the artist", 0x1004, nullptr, "Artist: A\nAlbum Artist: A\n"},
        ShowCase{"track with total", 0x1 | 0x20000, nullptr, "Track: 3 / 12\n"},
        ShowCase{"track alone", 0x1, nullptr, "Track: 3\n"},
        ShowCase{"total without track", 0x20000, nullptr, ""},
        ShowCase{"disc alone", 0x40000, nullptr, "Disc: 2\n"},
        ShowCase{"disc with total", 0x40000 | 0x80000, nullptr, "Disc: 2 / 3\n"},
        ShowCase{"disc total without disc", 0x80000, nullptr, ""},
        ShowCase{"prefix on every line", 0x6, "  ", "  Title: T\n  Artist: A\n"},
        ShowCase{"prefix as given", 0x2, "> ", "> Title: T\n"},
        ShowCase{"producer before copyright", 0x40 | 0x8000, nullptr, "Producer: P\nCopyright: C\n"},
        ShowCase{"unused bit", 0x100, nullptr, ""},
        ShowCase{"everything", 0xffffffffu, "-", "-Title: T\n-Artist: A\n-Album Artist: A\n"
                 "-Album: Al\n-Genre: G\n-Release: 1999\n-Track: 3 / 12\n-Disc: 2 / 3\n"
                 "-Tempo: 120\n-Composer: Co\n-Lyricist: L\n-Producer: P\n-Copyright: C\n"
                 "-Engineer: E\n-ISRC: I\n-Software: S\n-Subject: Su\n-Comment: Cm\n"}));

TEST(SongInfoTest, TextFilledToTheEndStopsThere) {
  zvSongInfo info = fullRecord(ZV_SONG_INFO_ISRC | ZV_SONG_INFO_RELEASE);
  // The fill takes the terminator's place too. The next field holds "Cm", so a read that ran past
  // the array would show those letters after the last i.
  std::memset(info.isrc, 'i', sizeof info.isrc);        // followed by comment
  std::memset(info.release, 'r', sizeof info.release);  // followed by producer
  // 48 and 24 are the full array sizes, so no character may be dropped to make room for a
  // terminator.
  EXPECT_EQ(shown(info), "Release: " + std::string(48, 'r') + "\nISRC: " + std::string(24, 'i') +
                             "\n");
}

TEST(SongInfoTest, WithoutAStreamOnTheErrorStream) {
  CapturedStream err;
  zvSetStdStreams(nullptr, nullptr, err.file());
  const zvSongInfo info = fullRecord(ZV_SONG_INFO_TITLE);
  EXPECT_EQ(zvShowSongInfoV2(&info, nullptr, nullptr), ZV_TRUE);
  // The different prefix tells the two calls apart in the one captured text.
  EXPECT_EQ(zvShowSongInfo(&info, "* ", nullptr), ZV_TRUE);
  // err is local, so its file must not stay set as the error stream once the test returns.
  zvSetStdStreams(nullptr, nullptr, nullptr);
  EXPECT_EQ(err.text(), "Title: T\n* Title: T\n");
}

TEST(SongInfoTest, NullRecordAndClearedRecord) {
  CapturedStream out;
  EXPECT_EQ(zvShowSongInfoV2(nullptr, "x", out.file()), ZV_FALSE);
  EXPECT_EQ(zvShowSongInfo(nullptr, "x", out.file()), ZV_FALSE);
  EXPECT_EQ(zvInitSongInfo(nullptr), ZV_FALSE);
  zvSongInfo info = fullRecord(0xffffffffu);
  EXPECT_EQ(zvInitSongInfo(&info), ZV_TRUE);
  const zvSongInfo zero{};
  // Compares whole arrays, not just strings: emptying album by its first character alone would
  // leave the l of "Al" and fail.
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  EXPECT_EQ(zvShowSongInfoV2(&info, "x", out.file()), ZV_TRUE);
  // All three show calls shared this stream, so the refused ones wrote nothing either, not even
  // the prefix.
  EXPECT_EQ(out.text(), "");
}

TEST(SongInfoTest, MaskIsTraced) {
  TraceCapture traces(10);
  CapturedStream out;
  const zvSongInfo info = fullRecord(0x6);
  zvShowSongInfo(&info, nullptr, out.file());
  // The call was to zvShowSongInfo, yet the trace names zvShowSongInfoV2: the one passes its work
  // to the other, and the mask is traced once.
  EXPECT_EQ(traces.text(), "zvShowSongInfoV2: song_info->info_mask = 6\n");
}

}  // namespace
