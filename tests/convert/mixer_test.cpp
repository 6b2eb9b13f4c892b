// Channel mixing: which pairs mix, and what each mix gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/convert.h"
#include "convert/mixer.h"

namespace {

using zvconvert::Mixer;

TEST(MixerTest, OnlyTheKnownPairsMix) {
  const struct {
    int from, to;
    bool mixes;
  } cases[] = {
      {1, 1, true},  {2, 2, true},  {1, 2, true},  {1, 8, true},  {2, 1, true},
      {6, 1, true},  {6, 2, true},  {2, 3, false}, {3, 2, false}, {2, 6, false},
      {8, 2, false}, {0, 2, false}, {2, 0, false}, {-1, 1, false},
  };
  // Six channels go into two but eight do not, and counts of zero or below are refused on either
  // side.
  for (const auto& c : cases) {
    EXPECT_EQ(zvconvert::canMixChannels(c.from, c.to), c.mixes) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(zvconvert::mixRefusal(2, 3),
            "Can't mix 2 channels into 3: mono goes into any count, any count into mono, and 5.1 "
            "(6) into stereo");
}

TEST(MixerTest, MonoIsCopiedIntoEveryChannel) {
  const std::vector<double> mono = {0.25, -1.0, 0.123456789};
  // Three frames of three channels fill nine places; the 7.0 put there beforehand would show a
  // place left unwritten.
  std::vector<double> out(9, 7.0);
  Mixer(1, 3).mix(mono.data(), 3, out.data());
  EXPECT_EQ(out, (std::vector<double>{0.25, 0.25, 0.25, -1.0, -1.0, -1.0, 0.123456789,
                                      0.123456789, 0.123456789}));
}

TEST(MixerTest, ManyChannelsGiveTheirMeanInPlace) {
  // Equal channels give that channel exactly; others their mean.
  std::vector<double> samples = {0.3, 0.3, -0.7, -0.7, 1.0, 0.0, 0.5, -0.25};
  // Four stereo frames become four samples at the front of the same buffer. Writing sample f after
  // reading 2f and 2f + 1 overwrites no frame still to be read; the last mean is (0.5 - 0.25) / 2
  // = 0.125.
  Mixer(2, 1).mix(samples.data(), 4, samples.data());
  EXPECT_EQ(samples[0], 0.3);
  EXPECT_EQ(samples[1], -0.7);
  EXPECT_EQ(samples[2], 0.5);
  EXPECT_EQ(samples[3], 0.125);
  std::vector<double> three = {0.3, 0.6, 0.9};
  Mixer(3, 1).mix(three.data(), 1, three.data());
  // Tenths have no exact binary form, so a mean of three allows for rounding.
  EXPECT_NEAR(three[0], 0.6, 1e-15);
}

// L R C LFE Ls Rs into stereo: centre and surrounds at -3 dB, LFE dropped,
// scaled so that six full-scale channels give full scale.
TEST(MixerTest, SurroundFollowsTheStandardDownmix) {
  // With k about 0.7071, scale is about 0.4142. Left alone gives 0.4142, centre alone 0.2929, and
  // left, centre and left surround together 0.4142 + 2 * 0.2929 = 1.
  const double k = std::sqrt(0.5), scale = 1.0 / (1.0 + 2.0 * k);
  const struct {
    std::vector<double> frame;
    double left, right;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0}, scale, 0.0},
      {{0, 1, 0, 0, 0, 0}, 0.0, scale},
      {{0, 0, 1, 0, 0, 0}, k * scale, k * scale},
      {{0, 0, 0, 1, 0, 0}, 0.0, 0.0},
      {{0, 0, 0, 0, 1, 0}, k * scale, 0.0},
      {{0, 0, 0, 0, 0, 1}, 0.0, k * scale},
      {{1, 1, 1, 1, 1, 1}, 1.0, 1.0},
      {{-1, -1, -1, -1, -1, -1}, -1.0, -1.0},
  };
  for (const auto& c : cases) {
    std::vector<double> frame = c.frame;
    // The stereo pair lands on the first two of the six samples, hence the copy of the constant
    // case.
    Mixer(6, 2).mix(frame.data(), 1, frame.data());
    EXPECT_NEAR(frame[0], c.left, 1e-15);
    EXPECT_NEAR(frame[1], c.right, 1e-15);
  }
}

}  // namespace
