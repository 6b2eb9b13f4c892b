// The conversion stage as the player drives it: blocks fed, the output
// drained, the input finished.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/plan.h"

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

// The stage set up as the chain sets it up for the route from in to out.
bool configure(Stage& stage, const Format& in, const Format& out, int block_frames, bool dither,
               double gain, std::string* why) {
  return stage.configure(zvconvert::planRoute(in, out, gain, dither), block_frames, why);
}

std::vector<double> tone(int frames, int channels, double rate, double frequency) {
  std::vector<double> samples;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.5 * std::sin(2 * std::numbers::pi * frequency * f / rate + c));
  }
  return samples;
}

TEST(StageTest, ChannelsAreMixedBlockByBlock) {
  Stage stage;
  std::string why;
  ASSERT_TRUE(configure(stage, {16, 1, 8000}, {16, 2, 8000}, 3, true, 1.0, &why));
  EXPECT_EQ(run(stage, {0.5, -0.25, 0.125, 1.0}, 1, 3),
            (std::vector<double>{0.5, 0.5, -0.25, -0.25, 0.125, 0.125, 1.0, 1.0}));
  ASSERT_TRUE(configure(stage, {16, 2, 8000}, {16, 1, 8000}, 2, true, 1.0, &why));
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
      ASSERT_TRUE(configure(stage, in, out, c.block_frames, false, 1.0, &why)) << why;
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
  ASSERT_TRUE(configure(stage, {33, 1, 44100}, {33, 1, 48000}, 1000, true, 1.0, &why)) << why;
  const std::vector<double> made = run(stage, tone(44100, 1, 44100, 1000), 1, 1000);
  double worst = 0.0;
  for (std::size_t i = 1000; i + 1000 < made.size(); ++i) {
    const double wanted = 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0);
    worst = std::max(worst, std::fabs(made[i] - wanted));
  }
  EXPECT_LT(worst, 1e-4);
}

// The final pass multiplies by the gain after the stage: the dither is
// fed smaller so that it comes out at one output step.
TEST(StageTest, DitherIsOneOutputStepAfterTheGain) {
  for (double gain : {1.0, 0.5, 4.0, -2.0}) {
    Stage stage;
    std::string why;
    ASSERT_TRUE(configure(stage, {24, 1, 8000}, {16, 1, 8000}, 4096, true, gain, &why));
    const std::vector<double> made = run(stage, std::vector<double>(4096, 0.0), 1, 4096);
    double largest = 0.0;
    for (double sample : made) largest = std::max(largest, std::fabs(sample * gain * 32768.0));
    EXPECT_LT(largest, 1.0) << gain;
    EXPECT_GT(largest, 0.9) << gain;
  }
}

}  // namespace
