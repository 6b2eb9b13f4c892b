// A gain in decibels is the factor it names: every output width written
// with "-g -6dB" holds the bytes "-g 0.501187233627272" gives, and the
// factor is what the samples were multiplied by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

struct DecibelCase {
  const char* decibels;
  const char* factor;
};

TEST_F(WavryTest, GainsInDecibelsWriteWhatTheirFactorsWrite) {
  SoundFile ramp{SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 8000, {}};
  for (int i = 0; i < 4000; ++i) ramp.samples.push_back((i * 40009) % 16777216 - 8388608);
  const std::string in = make("in.wav", ramp);
  const DecibelCase cases[] = {
      {"-6dB", "0.501187233627272"}, {"+3.5db", "1.49623565609443"}, {"-120 dB", "1e-06"},
      {"0dB", "1"},
  };
  for (const DecibelCase& c : cases) {
    for (const char* width : {"8", "16", "24", "32", "33", "64"}) {
      SCOPED_TRACE(std::string(c.decibels) + " at " + width + " bits");
      for (const auto& [gain, out] : {std::pair{c.decibels, "db.wav"}, {c.factor, "factor.wav"}})
        ASSERT_EQ(wavry({"-q", "-nosetup", "-g", gain, "-ob", width, "-O", path(out), in}).status, 0);
      const std::string written = readFile(path("db.wav"));
      EXPECT_GT(written.size(), 4000u);
      EXPECT_TRUE(written == readFile(path("factor.wav")));
    }
  }
  // The factor itself: 24-bit samples times it, exact in 64-bit floats.
  ASSERT_EQ(wavry({"-q", "-nosetup", "-g", "-6dB", "-ob", "64", "-O", path("db.wav"), in}).status,
            0);
  const std::vector<double> input = readFullScale(in), output = readFullScale(path("db.wav"));
  ASSERT_EQ(output.size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i)
    ASSERT_EQ(output[i], input[i] * 0.501187233627272) << i;
}

// The setting saved is the factor, as for a gain given as one.
TEST_F(WavryTest, AGainInDecibelsIsSavedAsItsFactor) {
  const std::string in = make("in.wav", ramp16(1, 8000, 800));
  ASSERT_EQ(wavry({"-q", "-g", "-6dB", "-O", path("out.wav"), in}).status, 0);
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.501187\n")) << readFile(setupFile());
}

}  // namespace
