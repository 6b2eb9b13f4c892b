// output_ffmpeg's files read back through input_ffmpeg: the lossless types
// give every sample back, M4A records the length written, and Matroska,
// whose clock counts milliseconds, decodes to it.
#include <gtest/gtest.h>

#include <string>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

struct WrittenCase {
  std::string file_name;
  std::string file_type;
  int samp_bit;
  double samp_freq;
  bool lossless;
  // Whether the container's length is exact; else the decode is.
  bool exact_length;
};

void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.file_name; }

class FfmpegWriter : public ShippedTest, public ::testing::WithParamInterface<WrittenCase> {};

// 1.1 s, so that no codec's frames fill the file exactly.
TEST_P(FfmpegWriter, ReadsBackAtTheLengthWritten) {
  const WrittenCase& c = GetParam();
  const int frames = static_cast<int>(c.samp_freq * 1.1) + 7;
  Sound sound = c.lossless ? exactSound(c.samp_bit, 2, c.samp_freq, frames)
                                 : tone(2, c.samp_freq, frames);
  if (!c.lossless) sound.samp_bit = c.samp_bit;
  const std::string file = path(c.file_name);
  ASSERT_EQ(writeSound("", file, sound, c.file_type), 1);
  const ReadBack back = readSound(file, "input_ffmpeg");
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(c.exact_length ? back.length : back.sound.frames(), frames);
  EXPECT_EQ(back.sound.num_channel, 2);
  EXPECT_EQ(back.sound.samp_freq, c.samp_freq);
  if (!c.lossless) return;
  // 24 bits come back as 32, at the same full scale.
  EXPECT_EQ(back.sound.samples, sound.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FfmpegWriter,
    ::testing::Values(WrittenCase{"alac16.m4a", "alac", 16, 44100.0, true, true},
                      WrittenCase{"alac24.m4a", "alac", 24, 48000.0, true, true},
                      WrittenCase{"flac16.mka", "mka-flac", 16, 44100.0, true, false},
                      WrittenCase{"flac24.mka", "mka-flac", 24, 96000.0, true, false},
                      WrittenCase{"aac.m4a", "", 16, 44100.0, false, true},
                      WrittenCase{"aac.mp4", "", 24, 48000.0, false, true},
                      WrittenCase{"opus.webm", "", 16, 48000.0, false, false},
                      WrittenCase{"opus.mka", "", 33, 48000.0, false, false},
                      WrittenCase{"vorbis.webm", "webm-vorbis", 16, 44100.0, false, false}),
    [](const auto& info) { return testName(info.param.file_name); });

// The formats a type cannot take are refused with the host's codes before
// anything is written.
TEST_F(ShippedTest, FfmpegWriterRefusesWhatItsTypeCannotTake) {
  const struct {
    const char* file_name;
    const char* file_type;
    int samp_bit;
    int num_channel;
    double samp_freq;
    int error;
  } cases[] = {
      {"a.m4a", "alac", 32, 2, 44100.0, ZV_PLUGIN_ERROR_SAMP_BIT},
      {"a.mka", "mka-flac", 8, 2, 44100.0, ZV_PLUGIN_ERROR_SAMP_BIT},
      {"a.webm", "", 16, 2, 44100.0, ZV_PLUGIN_ERROR_SAMP_FREQ},
      {"a.m4a", "", 16, 9, 44100.0, ZV_PLUGIN_ERROR_NUM_CHANNEL},
      {"a.aac", "", 16, 2, 7000.0, ZV_PLUGIN_ERROR_SAMP_FREQ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    const std::string file = path(c.file_name);
    const Sound sound{c.samp_bit, c.num_channel, c.samp_freq, {}};
    const OpenResult opened = openThroughHost("output_ffmpeg", file, "w", ZV_PLUGIN_DEVICE_FILE,
                                              formatOf(sound, c.file_type));
    EXPECT_EQ(opened.plugin, nullptr);
    EXPECT_EQ(opened.error, c.error);
    EXPECT_FALSE(fs::exists(file));
  }
}

}  // namespace
}  // namespace shipped
