// Files made by other tools, in layouts our writers do not use, read with
// the right values, format and tags: libsndfile's own writer in other
// configurations, and the reference FLAC encoder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

// Writes sound with libsndfile directly, as format. Integer widths go in
// as 32-bit integers, which libsndfile narrows by shifting alone (its
// conversion from doubles scales by 2^(n-1) - 1 instead).
void writeWithLibsndfile(const std::string& file, int format, const Sound& sound,
                         const char* title = nullptr) {
  // Zeroed first, then given the three values sf_open needs when it writes; for reading it would
  // fill them in itself.
  SF_INFO info{};
  info.samplerate = static_cast<int>(sound.samp_freq);
  info.channels = sound.num_channel;
  info.format = format;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  // A failed ASSERT returns from this helper only, so the calling test runs on and fails later,
  // when it reads the file.
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  // The title goes in before the first sample, so that a format keeping its strings ahead of the
  // audio can still take it.
  if (title != nullptr) sf_set_string(out, SF_STR_TITLE, title);
  // Counts samples over all channels, not frames: 700 frames of 3 channels are 2100.
  const auto count = static_cast<sf_count_t>(sound.samples.size());
  // Widths 33 and 64 are the float and double cases of the table below, and go in as doubles
  // without passing through an integer.
  if (sound.samp_bit == 33 || sound.samp_bit == 64) {
    ASSERT_EQ(sf_write_double(out, sound.samples.data(), count), count);
  } else {
    std::vector<int> full_scale;
    // Scales to the full 32-bit range: the 16-bit step 1/32768 becomes 65536, which a shift by 16
    // turns back into 1. -1.0 just fits an int, but 1.0 would not, so samples must stay below it.
    for (double value : sound.samples) full_scale.push_back(static_cast<int>(std::ldexp(value, 31)));
    ASSERT_EQ(sf_write_int(out, full_scale.data(), count), count);
  }
  // Closing completes the file, so it has to come before the test opens it for reading.
  sf_close(out);
}

// One layout: samp_bit has to agree with the width in sf_format, since it decides both the samples
// made and the width expected back; read_type is the file type the reader should report.
struct ForeignCase {
  std::string file_name;
  int sf_format;
  int samp_bit;
  std::string read_type;
};

// GoogleTest finds this by argument type and names a failing case by its file instead of dumping
// its fields.
void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.file_name; }

class LibsndfileMade : public ShippedTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(LibsndfileMade, ReadWithTheRightValues) {
  const ForeignCase& c = GetParam();
  const std::string file = path(c.file_name);
  const Sound made = exactSound(c.samp_bit, 3, 22050.0, 700);
  writeWithLibsndfile(file, c.sf_format, made, "Made elsewhere");

  const ReadBack back = readSound(file);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, c.read_type);
  EXPECT_EQ(back.sound.samp_bit, c.samp_bit);
  EXPECT_EQ(back.sound.num_channel, 3);
  EXPECT_EQ(back.sound.samp_freq, 22050.0);
  // Compared without a tolerance: the samples are made for the file's own width, so nothing may be
  // rounded on the way.
  EXPECT_EQ(back.sound.samples, made.samples);
}

// Big-endian, signed 8-bit and other layouts output_wav never writes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LibsndfileMade,
    ::testing::Values(ForeignCase{"plain8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, "wav"},
                      ForeignCase{"plain24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, "wav"},
                      ForeignCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 33, "wav"},
                      ForeignCase{"big16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, "aiff"},
                      ForeignCase{"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8, "aiff"},
                      ForeignCase{"double.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, 64, "au"},
                      ForeignCase{"little32.caf",
                                  SF_FORMAT_CAF | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE, 32, "caf"},
                      ForeignCase{"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, "flac"},
                      ForeignCase{"alac.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 16, "caf"}),
    [](const auto& info) { return testName(info.param.file_name); });

TEST_F(ShippedTest, PlainWavTitleIsRead) {
  const std::string file = path("titled.wav");
  writeWithLibsndfile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, exactSound(16, 1, 8000.0, 10),
                      "Made elsewhere");
  const zvSongInfo song = readSound(file).song;
  // Equality, not a bit test: a field reported beside the title fails too.
  EXPECT_EQ(song.info_mask, ZV_SONG_INFO_TITLE);
  EXPECT_STREQ(song.title, "Made elsewhere");
}

// Runs the reference encoder; false when it fails.
bool runFlac(const std::vector<std::string>& args) {
  std::string command = FLAC_PROGRAM;
  // The quotes keep an argument with a space, such as TITLE=Tool Title, in one piece through the
  // shell. An argument must not hold a single quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// samp_bit must be a multiple of 8, because the test lays out whole bytes for each sample.
struct FlacToolCase {
  int samp_bit;
  int num_channel;
  int samp_freq;
};

void PrintTo(const FlacToolCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits, " << c.num_channel << " channels";
}

class FlacToolMade : public ShippedTest, public ::testing::WithParamInterface<FlacToolCase> {};

// The encoder reads headerless little-endian PCM that the test lays out
// itself, and tags the file as its own command line says.
TEST_P(FlacToolMade, ReadWithTheRightValuesAndTags) {
  const FlacToolCase& c = GetParam();
  const Sound made = exactSound(c.samp_bit, c.num_channel, c.samp_freq, 1500);
  std::string pcm;
  const int bytes = c.samp_bit / 8;
  for (double value : made.samples) {
    const auto code = static_cast<std::int32_t>(value * scaleOf(c.samp_bit));
    // Lowest byte first, as --endian=little tells the encoder: a 16-bit code of -2 goes out as
    // 0xFE, 0xFF.
    for (int b = 0; b < bytes; ++b) pcm += static_cast<char>((code >> (8 * b)) & 0xff);
  }
  fsfixtures::writeFile(path("in.pcm"), pcm);
  const std::string file = path("tool.flac");
  // Raw PCM has no header, so the options must repeat the layout written above; a wrong width or
  // channel count would regroup the bytes into other samples.
  ASSERT_TRUE(runFlac({"--silent", "--force-raw-format", "--endian=little", "--sign=signed",
                       "--channels=" + std::to_string(c.num_channel),
                       "--bps=" + std::to_string(c.samp_bit),
                       "--sample-rate=" + std::to_string(c.samp_freq), "-T", "TITLE=Tool Title",
                       "-T", "ARTIST=Tool Artist", "-T", "ALBUM=Tool Album", "-T", "GENRE=Jazz",
                       "-T", "DATE=1999", "-T", "TRACKNUMBER=5", "-o", file, path("in.pcm")}));

  const ReadBack back = readSound(file);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, "flac");
  EXPECT_EQ(back.sound.samp_bit, c.samp_bit);
  EXPECT_EQ(back.sound.num_channel, c.num_channel);
  EXPECT_EQ(back.sound.samp_freq, c.samp_freq);
  EXPECT_EQ(back.length, 1500);
  EXPECT_EQ(back.sound.samples, made.samples);
  // TRACKNUMBER=5 names no total, so the mask holds the track without ZV_SONG_INFO_TRACK_TOTAL.
  EXPECT_EQ(back.song.info_mask, ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST | ZV_SONG_INFO_ALBUM |
                                     ZV_SONG_INFO_GENRE | ZV_SONG_INFO_RELEASE |
                                     ZV_SONG_INFO_TRACK);
  EXPECT_STREQ(back.song.title, "Tool Title");
  EXPECT_STREQ(back.song.artist, "Tool Artist");
  EXPECT_STREQ(back.song.album, "Tool Album");
  EXPECT_STREQ(back.song.genre, "Jazz");
  EXPECT_STREQ(back.song.release, "1999");
  EXPECT_EQ(back.song.track, 5);
}

INSTANTIATE_TEST_SUITE_P(Encoder, FlacToolMade,
                         ::testing::Values(FlacToolCase{16, 2, 44100}, FlacToolCase{24, 1, 96000},
                                           FlacToolCase{8, 1, 8000}),
                         [](const auto& info) {
                           // Gives names like 16bits2channels. The rate is left out, so two cases
                           // differing only in rate would clash, and GoogleTest needs unique
                           // names.
                           return std::to_string(info.param.samp_bit) + "bits" +
                                  std::to_string(info.param.num_channel) + "channels";
                         });

// Files that are not sound, or are cut short, are refused or read as far
// as they go; nothing is read past them.
TEST_F(ShippedTest, BadFilesAreRefusedOrCut) {
  fsfixtures::writeFile(path("text.wav"), "this is not a sound file at all\n");
  // With the choice left to the host, no reader takes the file and the error says so; a reader
  // asked for by name gives 0 instead, as for a missing file.
  EXPECT_EQ(readSound(path("text.wav")).error, ZV_PLUGIN_ERROR_NOT_FOUND);
  EXPECT_EQ(readSound(path("text.wav"), "input_sndfile").error, 0);
  EXPECT_EQ(readSound(path("missing.wav"), "input_sndfile").error, 0);

  const std::string whole = path("whole.wav");
  ASSERT_EQ(writeSound("output_wav", whole, exactSound(16, 2, 8000.0, 1000)), 1);
  const std::string bytes = fsfixtures::readFile(whole);
  // 12 bytes end right after the RIFF header, before the first chunk, and half the file ends among
  // the samples. The braces give the list's elements one type, which the loop needs.
  for (std::size_t keep : {std::size_t{12}, std::size_t{60}, bytes.size() / 2}) {
    const std::string cut = path("cut.wav");
    fsfixtures::writeFile(cut, bytes.substr(0, keep));
    const ReadBack back = readSound(cut, "input_sndfile");
    // Refusing the cut file is as good as reading part of it; if it opens, it may give at most the
    // 1000 frames of 2 channels written.
    if (back.error == 1) {
      EXPECT_LE(back.sound.samples.size(), 2000u) << keep;
    }
  }
}

// A FLAC cut in half is damaged, not short: the samples before the damage
// come first, then a read error with libsndfile's reason, once.
TEST_F(ShippedTest, CutFlacGivesItsSamplesThenAReadError) {
  const std::string file = path("cut.flac");
  const Sound sound = exactSound(16, 2, 8000.0, 40000);
  ASSERT_EQ(writeSound("output_sndfile", file, sound), 1);
  // Only the tail goes; the start of the stream still describes the whole sound, so the decoder
  // runs out of data too early.
  fs::resize_file(file, fs::file_size(file) / 2);
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  OpenResult opened = openThroughHost("input_sndfile", file, "r", ZV_PLUGIN_DEVICE_FILE, wave);
  ASSERT_EQ(opened.error, 1);
  EXPECT_EQ(zvGetPluginErrorText(opened.plugin), nullptr);  // nothing failed yet
  std::vector<double> samples;
  // Room for 997 whole stereo frames. As 997 is prime, the reads do not keep step with blocks of a
  // power-of-two size.
  std::vector<double> block(2 * 997);
  int n = 0;
  // A short block still counts and is kept; only 0 or a negative result ends the loop, and n
  // outlives it to tell which came.
  while ((n = zvReadPluginDouble(opened.plugin, block.data(), static_cast<int>(block.size()))) > 0)
    samples.insert(samples.end(), block.begin(), block.begin() + n);
  EXPECT_LT(n, 0);
  ASSERT_GT(samples.size(), 0u);
  // Also guards the comparison below, which would step past the end of sound if more samples came
  // back than were written.
  ASSERT_LT(samples.size(), sound.samples.size());
  EXPECT_EQ(samples, std::vector<double>(sound.samples.begin(),
                                         sound.samples.begin() + static_cast<long>(samples.size())));
  const char* reason = zvGetPluginErrorText(opened.plugin);
  ASSERT_NE(reason, nullptr);
  EXPECT_NE(std::string(reason), "");
  EXPECT_FALSE(std::string(reason).starts_with("Error")) << reason;
  // After the error a further read must yield no samples, whether it reports the end or fails
  // again.
  EXPECT_LE(zvReadPluginDouble(opened.plugin, block.data(), static_cast<int>(block.size())), 0);
  // The failed read must not make the close of a file opened for reading fail.
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
}

}  // namespace
}  // namespace shipped
