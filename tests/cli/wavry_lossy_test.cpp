// Lossy files decoded to floats: a loud Ogg Vorbis, Opus or MP3 file, whose
// decoder gives values beyond full scale, keeps them in a float output,
// sign and value, and a default output is 16-bit with them clipped and
// counted. The decoder's own floats, from ffmpeg, are the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

struct LossyCase {
  const char* name;
  const char* codec;  // ffmpeg's encoder
  // How far two decoders of one stream may differ: float rounding, below
  // half a 16-bit step (1.5e-5), which samples on that grid exceed.
  double tolerance;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

// ffmpeg's Vorbis decoder hands over the last block whole, where
// libsndfile ends at the stream's last granule position, the length of the
// source: the two are compared as far as both go.
std::size_t common(std::size_t got, std::size_t reference) {
  EXPECT_LE(got, reference + 2048);
  EXPECT_LE(reference, got + 2048);
  return std::min(got, reference);
}

class WavryLossyTest : public WavryTest, public ::testing::WithParamInterface<LossyCase> {
 protected:
  // A half second of a square wave at 1.4 times full scale, coded.
  std::string makeLoud() {
    std::vector<double> square(24000);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 60) % 2 == 0 ? 1.4 : -1.4;
    EXPECT_TRUE(writeFullScale(path("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, square));
    const std::string coded = path(std::string("loud.") + GetParam().name);
    EXPECT_TRUE(runFfmpeg("-i '" + path("loud.wav") + "' -c:a " + GetParam().codec + " '" + coded + "'"));
    return coded;
  }

  // The floats ffmpeg's own decoder makes of coded.
  std::vector<float> reference(const std::string& coded) {
    EXPECT_TRUE(runFfmpeg("-i '" + coded + "' -f f32le '" + path("ref.f32") + "'"));
    const std::string bytes = readFile(path("ref.f32"));
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
  }
};

TEST_P(WavryLossyTest, FloatOutputKeepsTheDecodersOvers) {
  const std::string coded = makeLoud();
  const std::vector<float> expected = reference(coded);
  const ProgramResult result = wavry({"-nosetup", "-q", "-ob", "33", "-O", path("out.wav"), coded});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<double> got = readFullScale(path("out.wav"));
  const std::size_t compared = common(got.size(), expected.size());
  std::size_t overs = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    ASSERT_NEAR(got[i], expected[i], GetParam().tolerance) << "sample " << i;
    if (std::fabs(expected[i]) > 1.0) ++overs;
  }
  EXPECT_GT(overs, compared / 2);
}

TEST_P(WavryLossyTest, DefaultOutputIs16BitWithTheOversClippedAndCounted) {
  const std::string coded = makeLoud();
  const std::vector<float> expected = reference(coded);
  const ProgramResult result = wavry({"-nosetup", "-O", path("out.wav"), coded});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.out, "Clipped samples: ")) << result.out;
  const SoundFile got = readSound(path("out.wav"));
  EXPECT_TRUE(isWave(got, SF_FORMAT_PCM_16));
  const std::size_t compared = common(got.samples.size(), expected.size());
  for (std::size_t i = 0; i < compared; ++i) {
    if (std::fabs(expected[i]) <= 1.0f) continue;
    ASSERT_EQ(got.samples[i], expected[i] > 0.0f ? 32767 : -32768) << "sample " << i;
  }
}

// A second lossy input into the same 16-bit output is of its width: no
// word of a difference.
TEST_P(WavryLossyTest, LaterInputOfTheSameSourceWidthIsNoDifference) {
  const std::string coded = makeLoud();
  const ProgramResult result = wavry({"-nosetup", "-q", "-O", path("out.wav"), coded, coded});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(contains(result.err, "Bits/sample")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Codecs, WavryLossyTest,
                         ::testing::Values(LossyCase{"ogg", "libvorbis", 4e-6},
                                           LossyCase{"opus", "libopus", 4e-6},
                                           LossyCase{"mp3", "libmp3lame", 1e-5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
