// A writer that refuses the input's rate gets the nearest one it takes,
// resampled, with one line that says so; a rate asked for with -or is
// never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

class NearestRateTest : public WavryTest {
 protected:
  // frames of a 440 Hz sine in two channels at rate, in the WAV subtype.
  std::string makeSine(const std::string& name, int subtype, int rate, int frames) {
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
      const double v = 0.5 * std::sin(2 * M_PI * 440.0 * i / rate);
      samples.insert(samples.end(), {v, v});
    }
    EXPECT_TRUE(writeFullScale(path(name), SF_FORMAT_WAV | subtype, 2, rate, samples));
    return path(name);
  }
  // The frames ffmpeg decodes from file, with the codec's delay and
  // padding taken off as the container records them.
  long long decodedFrames(const std::string& file) {
    const std::string wav = file + ".decoded.wav";
    if (!runFfmpeg("-i '" + file + "' -c:a pcm_f32le '" + wav + "'")) return -1;
    return readSound(wav).frames();
  }
};

struct RateCase {
  const char* name;
  std::vector<std::string> options;
  std::string line;
};

// The writer of a type the line names: libsndfile writes Ogg Opus.
std::string writerOf(const std::string& line) {
  return line.starts_with("opus") ? "output_sndfile" : "output_ffmpeg";
}

// Opus takes 48000 Hz but not 44100, through libsndfile and through
// FFmpeg alike: a second of sound at 44100 Hz becomes a second at 48000.
TEST_F(NearestRateTest, OpusFrom44100IsWrittenAt48000AndSaysSo) {
  const std::string in = makeSine("in.wav", SF_FORMAT_PCM_16, 44100, 44100);
  const std::string opus_rates = " takes 8000, 12000, 16000, 24000 or 48000 Hz, not 44100";
  const RateCase cases[] = {
      {"x.opus", {}, "opus" + opus_rates + "; writing at 48000 Hz\n"},
      {"x.webm", {}, "webm" + opus_rates + "; writing at 48000 Hz\n"},
      {"x.mka", {}, "mka" + opus_rates + "; writing at 48000 Hz\n"},
      {"x.ogg", {"-OF", "opus"}, "opus" + opus_rates + "; writing at 48000 Hz\n"},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-nosetup", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-O", path(c.name), in});
    const ProgramResult result = wavry(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(contains(result.out, "Sampling Rate: 48000.000000\n")) << result.out;
    EXPECT_EQ(decodedFrames(path(c.name)), 48000);
    // -or names the rate to write: one the writer refuses ends the run
    // with its reason, and no file is left.
    std::filesystem::remove(path(c.name));
    args.insert(args.begin(), {"-or", "44100"});
    const ProgramResult asked = wavry(args);
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err, "The sampling rate is not supported.\nOutput " + path(c.name) +
                             " through " + writerOf(c.line) + ": " +
                             c.line.substr(0, c.line.find(';')) + "\n");
    EXPECT_FALSE(std::filesystem::exists(path(c.name)));
  }
}

// ALAC keeps 16 or 24 bits at up to 384000 Hz: floats at 768000 Hz become
// 24 bits at 384000, each said in its line.
TEST_F(NearestRateTest, WriterThatRefusesWidthAndRateGetsTheNearestOfBoth) {
  const std::string in = makeSine("in.wav", SF_FORMAT_FLOAT, 768000, 76800);
  const ProgramResult result =
      wavry({"-nosetup", "-q", "-OF", "alac", "-O", path("x.m4a"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "alac takes no 32-bit float samples; writing 24-bit samples\n"
            "alac takes up to 384000 Hz, not 768000; writing at 384000 Hz\n");
  EXPECT_TRUE(contains(result.out, "Sampling Rate: 384000.000000\nNumber of Channels: 2\n"
                                   "Bits/Sample: 24\n"))
      << result.out;
  EXPECT_EQ(decodedFrames(path("x.m4a")), 38400);
}

// A width the user asked for is kept while the rate is still free.
TEST_F(NearestRateTest, WidthAskedForStaysWhileTheRateMoves) {
  const std::string in = makeSine("in.wav", SF_FORMAT_PCM_16, 44100, 4410);
  const ProgramResult result = wavry({"-nosetup", "-q", "-ob", "24", "-O", path("x.opus"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "; writing at 48000 Hz\n")) << result.err;
  EXPECT_FALSE(contains(result.err, "samples; writing")) << result.err;
  EXPECT_TRUE(contains(result.out, "Bits/Sample: 24\n")) << result.out;
}

}  // namespace
