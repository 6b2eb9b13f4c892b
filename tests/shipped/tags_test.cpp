// Song information written through set_song_info comes back through
// get_song_info with the same texts and mask bits.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>

#include "plugins/common/text.h"
#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// Every item the libsndfile plugins carry.
zvSongInfo fullTags() {
  zvSongInfo song{};
  setText(song.title, "A Title");
  setText(song.artist, "The Artist");
  setText(song.album, "An Album");
  setText(song.genre, "Ambient");
  setText(song.release, "2024-05-01");
  setText(song.comment, "made by the tests");
  setText(song.copyright, "(c) nobody");
  setText(song.software, "wavry tests");
  song.track = 3;
  song.track_total = 12;
  song.info_mask = ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST | ZV_SONG_INFO_ALBUM |
                   ZV_SONG_INFO_GENRE | ZV_SONG_INFO_RELEASE | ZV_SONG_INFO_COMMENT |
                   ZV_SONG_INFO_COPYRIGHT | ZV_SONG_INFO_SOFTWARE | ZV_SONG_INFO_TRACK |
                   ZV_SONG_INFO_TRACK_TOTAL;
  return song;
}

// file is a WAV or FLAC file, which the plugins write themselves, or one
// libsndfile wrote.
void expectSameTags(const zvSongInfo& back, const zvSongInfo& sent, const std::string& file) {
  EXPECT_EQ(back.info_mask, sent.info_mask);
  EXPECT_STREQ(back.title, sent.title);
  EXPECT_STREQ(back.artist, sent.artist);
  EXPECT_STREQ(back.album, sent.album);
  EXPECT_STREQ(back.genre, sent.genre);
  EXPECT_STREQ(back.release, sent.release);
  EXPECT_STREQ(back.comment, sent.comment);
  EXPECT_STREQ(back.copyright, sent.copyright);
  // libsndfile signs the software item it writes with its own name;
  // output_wav and the FLAC writer keep the text as it was given.
  const bool own_writer = file.ends_with(".wav") || file.ends_with(".flac");
  const std::string software = own_writer
                                   ? std::string(sent.software)
                                   : std::string(sent.software) + " (" + sf_version_string() + ")";
  if ((sent.info_mask & ZV_SONG_INFO_SOFTWARE) != 0) {
    EXPECT_EQ(back.software, software);
  }
  EXPECT_EQ(back.track, sent.track);
  EXPECT_EQ(back.track_total, sent.track_total);
}

class TagsRoundTrip : public ShippedTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TagsRoundTrip, EveryItemComesBack) {
  const std::string file = path(GetParam());
  const zvSongInfo sent = fullTags();
  ASSERT_EQ(writeSound("", file, exactSound(16, 1, 8000.0, 100), "", &sent), 1);
  expectSameTags(readSound(file).song, sent, file);
}

TEST_P(TagsRoundTrip, TrackWithoutTotalAndASingleText) {
  const std::string file = path(GetParam());
  zvSongInfo sent{};
  setText(sent.title, "Only a title");
  sent.track = 7;
  sent.info_mask = ZV_SONG_INFO_TITLE | ZV_SONG_INFO_TRACK;
  ASSERT_EQ(writeSound("", file, exactSound(16, 1, 8000.0, 100), "", &sent), 1);
  expectSameTags(readSound(file).song, sent, file);
}

// A text that fills its field without ending in it is taken as far as the
// field goes, and no further.
TEST_P(TagsRoundTrip, TextFillingItsFieldStopsAtTheField) {
  const std::string file = path(GetParam());
  zvSongInfo sent{};
  std::memset(sent.title, 'T', sizeof sent.title);
  setText(sent.artist, "next field");
  sent.info_mask = ZV_SONG_INFO_TITLE;
  ASSERT_EQ(writeSound("", file, exactSound(16, 1, 8000.0, 100), "", &sent), 1);
  const zvSongInfo back = readSound(file).song;
  EXPECT_EQ(back.info_mask, ZV_SONG_INFO_TITLE);
  EXPECT_EQ(std::string(back.title), std::string(sizeof back.title - 1, 'T'));
}

INSTANTIATE_TEST_SUITE_P(Formats, TagsRoundTrip, ::testing::Values("tags.wav", "tags.flac"),
                         [](const auto& info) { return testName(info.param); });

TEST_F(ShippedTest, FileWithoutTagsGivesAnEmptyMask) {
  const std::string file = path("plain.wav");
  ASSERT_EQ(writeSound("output_wav", file, exactSound(16, 1, 8000.0, 100)), 1);
  EXPECT_EQ(readSound(file).song.info_mask, 0u);
}

// The track and disc counts every reader takes from its tags' texts.
TEST(TagCount, NumberAndTotalAsTagsWriteThem) {
  const struct {
    const char* text;
    bool taken;
    int number;
    bool has_total;
    int total;
  } cases[] = {
      {"3", true, 3, false, 0},         {"3/12", true, 3, true, 12},
      {" 7 / 9", true, 7, true, 9},     {"04/", true, 4, false, 0},
      {"5/x", true, 5, false, 0},       {"2 of 5", true, 2, false, 0},
      {"", false, 0, false, 0},         {"/12", false, 0, false, 0},
      {"x3", false, 0, false, 0},       {"99999999999/2", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    zvplug::Count count{-1, true, -1};
    EXPECT_EQ(zvplug::parseCount(c.text, count), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(count.number, c.number);
    EXPECT_EQ(count.has_total, c.has_total);
    if (c.has_total) {
      EXPECT_EQ(count.total, c.total);
    }
  }
}

}  // namespace
}  // namespace shipped
