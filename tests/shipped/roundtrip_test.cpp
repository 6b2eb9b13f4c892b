// Samples written by the shipped writers come back through input_sndfile:
// exactly from the lossless formats, close from the lossy ones.
#include <gtest/gtest.h>

#include <string>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

struct LosslessCase {
  std::string plugin;
  // Left empty, the type follows from the file name: output_sndfile writes "a24.aiff" as AIFF and
  // "c33.caf" as CAF.
  std::string file_type;
  // Also the source of the test's name, so no two may become equal once punctuation turns into
  // underscores; "w32.wav" and "w32.w64" give w32_wav and w32_w64.
  std::string file_name;
  // Not purely a count of bits: 33 stands for float samples. That is why 32 in a plain WAV reads
  // back as wavex, a wide integer, and 33 as wav.
  int samp_bit;
  // What the reader reports the file type as.
  std::string read_type;
  // The first four bytes of the file.
  std::string magic;
};

void PrintTo(const LosslessCase& c, std::ostream* os) {
  *os << c.plugin << " " << c.file_type << " " << c.samp_bit;
}

class LosslessRoundTrip : public ShippedTest, public ::testing::WithParamInterface<LosslessCase> {};

// Checks the file twice, first by its raw leading bytes and then through the host's reader, so a
// writer that picks the wrong container is caught apart from wrong samples.
TEST_P(LosslessRoundTrip, SamplesComeBackExactly) {
  const LosslessCase& c = GetParam();
  const Sound written = exactSound(c.samp_bit, 2, 44100.0, 5000);
  const std::string file = path(c.file_name);
  // The host reports 1 for a successful open, and writeSound hands that value on.
  ASSERT_EQ(writeSound(c.plugin, file, written, c.file_type), 1);
  EXPECT_EQ(fsfixtures::readFile(file).substr(0, 4), c.magic);

  // No plugin is named, so the host's automatic choice of a reader is tested along with the
  // samples.
  const ReadBack back = readSound(file);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, c.read_type);
  EXPECT_EQ(back.sound.samp_bit, c.samp_bit);
  EXPECT_EQ(back.sound.num_channel, 2);
  EXPECT_EQ(back.sound.samp_freq, 44100.0);
  // Both sides count frames, not samples: 5000 here, for 10000 interleaved values.
  EXPECT_EQ(back.length, written.frames());
  // Must stop on a mismatch, or the loop would index past the end of the shorter vector.
  ASSERT_EQ(back.sound.samples.size(), written.samples.size());
  for (std::size_t i = 0; i < written.samples.size(); ++i)
    ASSERT_EQ(back.sound.samples[i], written.samples[i]) << "sample " << i;
}

// "wav" is WAVE_FORMAT_PCM or IEEE float up to 2 channels and 16 bits, and
// extensible for wider integers, so libsndfile tells the forms apart.
INSTANTIATE_TEST_SUITE_P(
    Widths, LosslessRoundTrip,
    ::testing::Values(LosslessCase{"output_wav", "", "w8.wav", 8, "wav", "RIFF"},
                      LosslessCase{"output_wav", "", "w16.wav", 16, "wav", "RIFF"},
                      LosslessCase{"output_wav", "", "w24.wav", 24, "wavex", "RIFF"},
                      LosslessCase{"output_wav", "", "w32.wav", 32, "wavex", "RIFF"},
                      LosslessCase{"output_wav", "", "w33.wav", 33, "wav", "RIFF"},
                      LosslessCase{"output_wav", "", "w64.wav", 64, "wav", "RIFF"},
                      LosslessCase{"output_wav", "wavex", "x24.wav", 24, "wavex", "RIFF"},
                      LosslessCase{"output_wav", "rf64", "r16.rf64", 16, "rf64", "RF64"},
                      LosslessCase{"output_sndfile", "flac", "f16.flac", 16, "flac", "fLaC"},
                      LosslessCase{"output_sndfile", "flac", "f24.flac", 24, "flac", "fLaC"},
                      LosslessCase{"output_sndfile", "", "a24.aiff", 24, "aiff", "FORM"},
                      LosslessCase{"output_sndfile", "", "c33.caf", 33, "caf", "caff"},
                      LosslessCase{"output_sndfile", "", "u8.au", 8, "au", ".snd"},
                      LosslessCase{"output_sndfile", "", "w32.w64", 32, "w64", "riff"}),
    [](const auto& info) { return testName(info.param.file_name); });

struct LossyCase {
  std::string file_name;
  int num_channel;
  double samp_freq;
  // In decibels: 20 means the error's power is below a hundredth of the tone's.
  double min_snr_db;
  // Frames the codec may add or drop at the ends.
  int length_slack;
  std::string read_type;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.file_name; }

class LossyRoundTrip : public ShippedTest, public ::testing::WithParamInterface<LossyCase> {};

TEST_P(LossyRoundTrip, ToneComesBackClose) {
  const LossyCase& c = GetParam();
  // The frame count equals the rate, which makes one second of sound: 44100 frames at 44100 Hz.
  const Sound written = tone(c.num_channel, c.samp_freq, static_cast<int>(c.samp_freq));
  const std::string file = path(c.file_name);
  ASSERT_EQ(writeSound("", file, written), 1);  // the writer chosen by the name

  const ReadBack back = readSound(file);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, c.read_type);
  // Lossy codecs come as their decoder's floats.
  EXPECT_EQ(back.sound.samp_bit, 33);
  EXPECT_EQ(back.sound.num_channel, c.num_channel);
  EXPECT_EQ(back.sound.samp_freq, c.samp_freq);
  // With a slack of 0, as the present cases have, the frame count must match exactly, so whatever
  // padding a codec adds has to be gone again.
  EXPECT_NEAR(static_cast<double>(back.sound.frames()), static_cast<double>(written.frames()),
              c.length_slack);
  // The length told at the open must agree with what reading to the end really gave.
  EXPECT_EQ(back.length, back.sound.frames());
  // Compares sample values, so a lossy codec passes with small errors where the exact test above
  // would fail.
  EXPECT_GT(snrDb(written, back.sound), c.min_snr_db);
}

// The extension alone selects writer and type here, so each name has to keep the one its codec is
// known by.
INSTANTIATE_TEST_SUITE_P(Codecs, LossyRoundTrip,
                         ::testing::Values(LossyCase{"tone.ogg", 2, 44100.0, 20.0, 0, "ogg"},
                                           LossyCase{"tone.opus", 2, 48000.0, 20.0, 0, "opus"},
                                           LossyCase{"tone.mp3", 2, 44100.0, 20.0, 0, "mp3"}),
                         [](const auto& info) { return testName(info.param.file_name); });

}  // namespace
}  // namespace shipped
