// -fade end to end: every frame of 64-bit outputs held against the
// half-cosine of the input's own frames, after -o and -l, in joins with
// -i, past full scale, before a change of rate and through a pipe; the
// line for a fade longer than its input, and the values refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/alsaplayed.h"

namespace {

using namespace wavrytest;

constexpr int kRate = 8000;
constexpr int kChannels = 2;

// The rise over length frames, m frames from its silent edge.
double rise(std::int64_t m, std::int64_t length) {
  if (m >= length) return 1.0;
  return (1.0 - std::cos(std::numbers::pi * static_cast<double>(m) / length)) / 2.0;
}

// What frame n of an input part of frames frames is multiplied by.
double expectedGain(std::int64_t n, std::int64_t in, std::int64_t out, std::int64_t frames) {
  return rise(n, in) * rise(frames - 1 - n, out);
}

struct Part {
  std::int64_t from;    // the part's first frame in the input
  std::int64_t frames;  // frames it holds
  std::int64_t in, out;  // its fades, in frames
};

// Whether output, from frame at on, holds the frames of input that part
// names, each times its gain and gain; the silent edges exactly 0.
::testing::AssertionResult holdsFaded(const std::vector<double>& output, std::int64_t at,
                                      const std::vector<double>& input, const Part& part,
                                      double gain = 1.0) {
  if (static_cast<std::int64_t>(output.size()) < (at + part.frames) * kChannels)
    return ::testing::AssertionFailure() << "only " << output.size() / kChannels << " frames";
  for (std::int64_t n = 0; n < part.frames; ++n) {
    const double g = expectedGain(n, part.in, part.out, part.frames);
    for (int c = 0; c < kChannels; ++c) {
      const double got = output[static_cast<std::size_t>((at + n) * kChannels + c)];
      const double source = input[static_cast<std::size_t>((part.from + n) * kChannels + c)];
      const double expected = source * gain * g;
      const bool edge = (n == 0 && part.in > 0) || (n == part.frames - 1 && part.out > 0);
      if ((edge && got != 0.0) || std::fabs(got - expected) > 1e-12)
        return ::testing::AssertionFailure() << "frame " << n << " channel " << c << " is "
                                             << got << ", not " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

class WavryFadesTest : public WavryTest {
 protected:
  // Half a second of stereo whose samples step through the 16-bit range,
  // full scale included.
  std::string makeInput(const std::string& name, int frames = kRate / 2) {
    return make(name, ramp16(kChannels, kRate, frames));
  }

  ProgramResult convert(std::vector<std::string> options, const std::vector<std::string>& inputs) {
    std::vector<std::string> args = {"-nosetup", "-q", "-ob", "64", "-O", path("out.wav")};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), inputs.begin(), inputs.end());
    return wavry(args);
  }
};

struct FadeCase {
  const char* what;
  std::vector<std::string> options;
  Part part;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.what; }

class FadeCases : public WavryFadesTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeCases, EveryFrameFollowsTheCurve) {
  const FadeCase& c = GetParam();
  const std::string in = makeInput("in.wav");
  const ProgramResult result = convert(c.options, {in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<double> output = readFullScale(path("out.wav"));
  EXPECT_EQ(static_cast<std::int64_t>(output.size()), c.part.frames * kChannels);
  EXPECT_TRUE(holdsFaded(output, 0, readFullScale(in), c.part));
}

INSTANTIATE_TEST_SUITE_P(
    Fades, FadeCases,
    ::testing::Values(
        FadeCase{"in only", {"-fade", "0.1"}, {0, 4000, 800, 0}},
        FadeCase{"out only", {"-fade", "0:0.2"}, {0, 4000, 0, 1600}},
        FadeCase{"in and out", {"-fade", "0.1:0.2"}, {0, 4000, 800, 1600}},
        FadeCase{"one frame each", {"-fade", "0.000125:0.000125"}, {0, 4000, 1, 1}},
        // At the edges of the trims, not of the file.
        FadeCase{"trimmed", {"-o", "0.1", "-l", "0.3", "-fade", "0.05:0.05"}, {800, 2400, 400, 400}},
        FadeCase{"offset only", {"-o", "0.25", "-fade", "0.01:0.1"}, {2000, 2000, 80, 800}},
        // Together longer than the input: they meet and multiply.
        FadeCase{"overlapping", {"-fade", "0.3:0.3"}, {0, 4000, 2400, 2400}},
        FadeCase{"-buf of an odd count", {"-buf", "6", "-fade", "0.1:0.1"}, {0, 4000, 800, 800}},
        FadeCase{"dB and fades", {"-g", "0dB", "-fade", "0:0.5"}, {0, 4000, 0, 4000}}));

// A fade longer than the input, or than what the trims leave of it, is
// shortened to it, and a line says so.
TEST_F(WavryFadesTest, AFadeLongerThanTheInputIsShortenedToIt) {
  const std::string in = makeInput("in.wav");
  const std::vector<double> input = readFullScale(in);
  ProgramResult result = convert({"-fade", "3"}, {in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "The fade-in of 3 s is longer than " + in + " (0.50 s) and is shortened to it\n");
  EXPECT_TRUE(holdsFaded(readFullScale(path("out.wav")), 0, input, {0, 4000, 4000, 0}));

  result = convert({"-o", "0.4", "-fade", "0:0.2"}, {in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "The fade-out of 0.2 s is longer than " + in + " (0.10 s) and is shortened to it\n");
  EXPECT_TRUE(holdsFaded(readFullScale(path("out.wav")), 0, input, {3200, 800, 0, 800}));
}

// Each input of a join fades by itself, and the silence after each is
// silence, not faded.
TEST_F(WavryFadesTest, EachInputOfAJoinFadesByItself) {
  const std::string a = makeInput("a.wav", 2000), b = makeInput("b.wav", 3000);
  const ProgramResult result = convert({"-i", "0.1", "-fade", "0.05:0.1"}, {a, b});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<double> output = readFullScale(path("out.wav"));
  ASSERT_EQ(output.size(), static_cast<std::size_t>((2000 + 800 + 3000 + 800) * kChannels));
  EXPECT_TRUE(holdsFaded(output, 0, readFullScale(a), {0, 2000, 400, 800}));
  EXPECT_TRUE(holdsFaded(output, 2800, readFullScale(b), {0, 3000, 400, 800}));
  for (const std::int64_t from : {2000, 5800}) {
    for (std::int64_t i = from * kChannels; i < (from + 800) * kChannels; ++i)
      ASSERT_EQ(output[static_cast<std::size_t>(i)], 0.0) << "sample " << i;
  }
}

// The gain applies on top of the fade, and a floating-point output keeps
// what passes full scale.
TEST_F(WavryFadesTest, GainsPastFullScaleAreFadedToo) {
  const std::string in = makeInput("in.wav");
  ASSERT_EQ(convert({"-g", "6dB", "-fade", "0.1:0.1"}, {in}).status, 0);
  const std::vector<double> output = readFullScale(path("out.wav"));
  EXPECT_TRUE(holdsFaded(output, 0, readFullScale(in), {0, 4000, 800, 800}, 1.99526231496888));
  double peak = 0.0;
  for (const double v : output) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 1.5);
}

// Fades count in the input's frames, before a change of rate: the output
// is the faded input resampled.
TEST_F(WavryFadesTest, FadesComeBeforeAChangeOfRate) {
  const std::string in = makeInput("in.wav");
  ASSERT_EQ(convert({"-fade", "0.1:0.2"}, {in}).status, 0);
  std::filesystem::rename(path("out.wav"), path("faded.wav"));
  ASSERT_EQ(convert({"-or", "11025"}, {path("faded.wav")}).status, 0);
  std::filesystem::rename(path("out.wav"), path("then-resampled.wav"));
  ASSERT_EQ(convert({"-or", "11025", "-fade", "0.1:0.2"}, {in}).status, 0);
  const std::vector<double> resampled = readFullScale(path("out.wav"));
  EXPECT_GT(resampled.size(), 5000u);
  EXPECT_EQ(resampled, readFullScale(path("then-resampled.wav")));
}

// Through a pipe the input is faded as from its file: a WAV's header
// tells its length.
TEST_F(WavryFadesTest, APipedInputIsFadedAsItsFile) {
  const std::string in = makeInput("in.wav");
  const std::string command = "cat in.wav | '" + std::string(WAVRY_PATH) +
                              "' -nosetup -q -ob 64 -fade 0.1:0.2 -O out.wav -";
  const ProgramResult result = runner_->run("/bin/sh", {"-c", command}, dir_);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(holdsFaded(readFullScale(path("out.wav")), 0, readFullScale(in), {0, 4000, 800, 1600}));
}

// An integer output rounds the faded samples; the silent edges stay 0.
TEST_F(WavryFadesTest, IntegerOutputsStartAndEndSilent) {
  const std::string in = makeInput("in.wav");
  ASSERT_EQ(wavry({"-nosetup", "-q", "-fade", "0.1:0.1", "-O", path("out.wav"), in}).status, 0);
  const SoundFile output = readSound(path("out.wav"));
  const SoundFile input = readSound(in);
  ASSERT_EQ(output.samples.size(), input.samples.size());
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_EQ(output.samples[c], 0);
    EXPECT_EQ(output.samples[output.samples.size() - kChannels + c], 0);
  }
  for (std::size_t i = 0; i < input.samples.size(); ++i) {
    const double g = expectedGain(static_cast<std::int64_t>(i / kChannels), 800, 800, 4000);
    ASSERT_LE(std::fabs(output.samples[i] - input.samples[i] * g), 1.0) << i;
  }
}

// A reader that only estimates its length gives no end to fade out to:
// the input is faded in, not out, and a line says so; with -l the end is
// the length's.
TEST_F(WavryFadesTest, AnEstimatedLengthIsNoEndToFadeOutTo) {
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_input");
  std::string bytes = "zvf 16 1 8000 estimate 1000\n";
  for (int i = 0; i < 1000; ++i) {
    const auto sample = static_cast<std::int16_t>(20000 - i * 7);
    bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  writeFile(path("in.zvf"), bytes);
  const struct {
    std::vector<std::string> options;
    std::int64_t frames;
    bool faded_out;
  } cases[] = {{{"-fade", "0.01:0.01"}, 1000, false},
               {{"-l", "0.1", "-fade", "0.01:0.01"}, 800, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const ProgramResult result = convert(c.options, {path("in.zvf")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.faded_out ? ""
                                      : "The exact length of " + path("in.zvf") +
                                            " is not known, so it is not faded out\n");
    const std::vector<double> output = readFullScale(path("out.wav"));
    ASSERT_EQ(static_cast<std::int64_t>(output.size()), c.frames);
    EXPECT_EQ(output.front(), 0.0);
    EXPECT_EQ(output[100], (20000 - 100 * 7) / 32768.0) << "past the fade-in";
    EXPECT_EQ(output.back() == 0.0, c.faded_out);
  }
}

// Played, an input is faded as it is into a file.
TEST_F(WavryFadesTest, PlaybackIsFadedAsAFileIs) {
  useAlsaFile();
  const std::string in = makeInput("in.wav");
  const std::vector<std::string> fades = {"-nosetup", "-q", "-fade", "0.1:0.1"};
  std::vector<std::string> play = fades, convert = fades;
  play.insert(play.end(), {"-op", "output_audio", in});
  convert.insert(convert.end(), {"-O", path("out.wav"), in});
  ASSERT_EQ(wavry(play).status, 0);
  ASSERT_EQ(wavry(convert).status, 0);
  const std::vector<double> played = alsaplayed::playedSamples(readFile(path("played.raw")), 16);
  ASSERT_EQ(played.size(), 4000u * kChannels);
  EXPECT_EQ(played, readFullScale(path("out.wav")));
  EXPECT_EQ(played.front(), 0.0);
  EXPECT_EQ(played.back(), 0.0);
}

TEST_F(WavryFadesTest, ValuesThatAreNoFadesEndWithAUsageError) {
  const std::string in = makeInput("in.wav");
  for (const char* text : {"x", "1:", ":1", "-1", "1:-2", "1:2:3", "nan", "1e999", "2s"}) {
    SCOPED_TRACE(text);
    const ProgramResult result = wavry({"-nosetup", "-fade", text, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, std::string("wavry: -fade takes IN[:OUT], each seconds of 0 "
                                                 "or more: ") + text + "\n"))
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.wav")));
  }
}

// -fade holds for one run: nothing of it is saved.
TEST_F(WavryFadesTest, FadesAreNotSaved) {
  const std::string in = makeInput("in.wav");
  ASSERT_EQ(wavry({"-q", "-fade", "0.1:0.1", "-O", path("out.wav"), in}).status, 0);
  EXPECT_FALSE(contains(readFile(setupFile()), "fade")) << readFile(setupFile());
}

}  // namespace
