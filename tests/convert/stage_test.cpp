// The conversion stage as the player drives it: blocks fed, the output
// drained, the input finished.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "convert/convert.h"

namespace {

using zvconvert::Format;
using zvconvert::Stage;

// Feeds samples in blocks of block_frames frames, then finishes: all the
// stage gave.
std::vector<double> run(Stage& stage, std::vector<double> samples, int channels,
                        int block_frames) {
  std::vector<double> out;
  const auto drain = [&] {
    for (auto part = stage.next(); !part.empty(); part = stage.next())
      out.insert(out.end(), part.begin(), part.end());
  };
  const std::size_t block = static_cast<std::size_t>(block_frames) * channels;
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const std::size_t n = std::min(block, samples.size() - at);
    stage.feed({samples.data() + at, n});
    drain();
  }
  stage.finish();
  drain();
  return out;
}

std::vector<double> tone(int frames, int channels, double rate, double frequency) {
  std::vector<double> samples;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.5 * std::sin(2 * std::numbers::pi * frequency * f / rate + c));
  }
  return samples;
}

TEST(StageTest, WorksOnlyWhenSamplesMustChange) {
  const struct {
    Format in, out;
    bool dither, active, only_dithers;
  } cases[] = {
      {{16, 2, 44100}, {24, 2, 44100}, true, false, false},   // wider: the writer alone
      {{24, 2, 44100}, {33, 2, 44100}, true, false, false},   // float: never dithered
      {{24, 2, 44100}, {16, 2, 44100}, false, false, false},  // narrower, undithered
      {{24, 2, 44100}, {16, 2, 44100}, true, true, true},
      {{16, 2, 44100}, {16, 1, 44100}, true, true, false},
      {{24, 1, 44100}, {16, 2, 44100}, true, true, false},
      {{24, 2, 44100}, {16, 2, 48000}, true, true, false},
  };
  for (const auto& c : cases) {
    Stage stage;
    std::string why;
    ASSERT_TRUE(stage.configure(c.in, c.out, 512, c.dither, 1.0, &why)) << why;
    EXPECT_EQ(stage.active(), c.active) << c.in.samp_bit << " -> " << c.out.samp_bit;
    EXPECT_EQ(stage.onlyDithers(), c.only_dithers) << c.in.samp_bit << " -> " << c.out.samp_bit;
  }
}

// A caller that adds the noise itself gets the values, and with the scale
// the amounts, that feeding the samples adds, block after block.
TEST(StageTest, DrawnNoiseIsWhatFeedingAdds) {
  const Format in{24, 2, 44100}, out{16, 2, 44100};
  std::string why;
  Stage fed, drawn;
  ASSERT_TRUE(fed.configure(in, out, 700, true, 0.5, &why)) << why;
  ASSERT_TRUE(drawn.configure(in, out, 700, true, 0.5, &why)) << why;
  for (int block = 0; block < 3; ++block) {
    std::vector<double> zeros(1400, 0.0);
    fed.feed({zeros.data(), zeros.size()});
    const std::span<const double> added = fed.next();
    std::vector<std::int32_t> noise(1400);
    drawn.drawNoise(noise.data(), static_cast<long>(noise.size()));
    ASSERT_EQ(added.size(), noise.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
      ASSERT_EQ(added[i], noise[i] * drawn.noiseScale()) << "block " << block << ", sample " << i;
  }
}

TEST(StageTest, RefusesAChannelPairItCannotMix) {
  Stage stage;
  std::string why;
  EXPECT_FALSE(stage.configure({16, 2, 8000}, {16, 3, 8000}, 512, true, 1.0, &why));
  EXPECT_EQ(why, zvconvert::mixRefusal(2, 3));
}

// Rates too far apart are refused at once: libsoxr would spin for ever
// making the filter. Nearer pairs, the highest WAV rate among them, work.
TEST(StageTest, RefusesRatesTooFarApart) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    double in_rate, out_rate;
    bool converts;
  } cases[] = {
      {1e15, 8000, false},          {8000, 1e-300, false}, {kInfinity, 8000, false},
      {std::nan(""), 8000, false},  {8000, -1, false},     {4294967295.0, 8000, true},
      {1, 16777216, true},          {1, 16777217, false},
  };
  for (const auto& c : cases) {
    Stage stage;
    std::string why;
    EXPECT_EQ(stage.configure({16, 1, c.in_rate}, {16, 1, c.out_rate}, 512, false, 1.0, &why),
              c.converts)
        << c.in_rate << " -> " << c.out_rate;
    EXPECT_EQ(why, c.converts ? "" : zvconvert::rateRefusal(c.in_rate, c.out_rate));
  }
}

TEST(StageTest, ChannelsAreMixedBlockByBlock) {
  Stage stage;
  std::string why;
  ASSERT_TRUE(stage.configure({16, 1, 8000}, {16, 2, 8000}, 3, true, 1.0, &why));
  EXPECT_EQ(run(stage, {0.5, -0.25, 0.125, 1.0}, 1, 3),
            (std::vector<double>{0.5, 0.5, -0.25, -0.25, 0.125, 0.125, 1.0, 1.0}));
  ASSERT_TRUE(stage.configure({16, 2, 8000}, {16, 1, 8000}, 2, true, 1.0, &why));
  EXPECT_EQ(run(stage, {0.5, 0.5, -0.25, -0.25, 0.75, 0.25}, 2, 2),
            (std::vector<double>{0.5, -0.25, 0.5}));
}

// Whatever the blocks, the output lasts as long as the input, within a
// frame, once the tail is flushed; a second input on the same stage too.
TEST(StageTest, ResampledLengthsFollowTheRatio) {
  const struct {
    double in_rate, out_rate;
    int channels, frames, block_frames;
  } cases[] = {
      {44100, 48000, 2, 44100, 512},  {48000, 44100, 2, 10000, 1024}, {8000, 44100, 1, 1234, 100},
      {44100, 22050, 1, 999, 999},    {96000, 8000, 3, 20000, 4096},  {11025, 8000, 2, 200, 7},
      // Far more output than the resampler's room: given in parts.
      {8000, 192000, 1, 8000, 4096},
  };
  for (const auto& c : cases) {
    Stage stage;
    std::string why;
    const Format in{16, c.channels, c.in_rate}, out{16, c.channels, c.out_rate};
    const double expected = std::round(c.frames * c.out_rate / c.in_rate);
    for (int input = 0; input < 2; ++input) {
      ASSERT_TRUE(stage.configure(in, out, c.block_frames, false, 1.0, &why)) << why;
      const std::vector<double> made =
          run(stage, tone(c.frames, c.channels, c.in_rate, 440), c.channels, c.block_frames);
      ASSERT_EQ(made.size() % c.channels, 0u);
      EXPECT_NEAR(static_cast<double>(made.size() / c.channels), expected, 1.0)
          << c.in_rate << " -> " << c.out_rate << ", input " << input;
    }
  }
}

// The resampled tone is the tone at the new rate: compared past the
// filter's edges.
TEST(StageTest, ResampledToneStaysTheTone) {
  Stage stage;
  std::string why;
  ASSERT_TRUE(stage.configure({33, 1, 44100}, {33, 1, 48000}, 1000, true, 1.0, &why)) << why;
  const std::vector<double> made = run(stage, tone(44100, 1, 44100, 1000), 1, 1000);
  double worst = 0.0;
  for (std::size_t i = 1000; i + 1000 < made.size(); ++i) {
    const double wanted = 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0);
    worst = std::max(worst, std::fabs(made[i] - wanted));
  }
  EXPECT_LT(worst, 1e-4);
}

// The writer multiplies by the gain after the stage: the dither is fed
// smaller so that it comes out at one output step.
TEST(StageTest, DitherIsOneOutputStepAfterTheGain) {
  for (double gain : {1.0, 0.5, 4.0, -2.0}) {
    Stage stage;
    std::string why;
    ASSERT_TRUE(stage.configure({24, 1, 8000}, {16, 1, 8000}, 4096, true, gain, &why));
    const std::vector<double> made = run(stage, std::vector<double>(4096, 0.0), 1, 4096);
    double largest = 0.0;
    for (double sample : made) largest = std::max(largest, std::fabs(sample * gain * 32768.0));
    EXPECT_LT(largest, 1.0) << gain;
    EXPECT_GT(largest, 0.9) << gain;
  }
}

TEST(StageTest, SilenceIsWholeOutputFrames) {
  Stage stage;
  std::string why;
  ASSERT_TRUE(stage.configure({16, 1, 8000}, {16, 2, 16000}, 100, true, 1.0, &why));
  const auto silence = stage.silence();
  ASSERT_FALSE(silence.empty());
  EXPECT_EQ(silence.size() % 2, 0u);
  for (double sample : silence) EXPECT_EQ(sample, 0.0);
}

}  // namespace
