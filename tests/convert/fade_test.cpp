// Fades at the cuts: the times "-fade" takes, frames of a time, and the
// gain of every frame of a fade-in, a fade-out and both, applied to blocks
// wherever they fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/fade.h"

namespace {

using zvconvert::Fade;
using zvconvert::FadeTimes;

TEST(FadeTest, TimesAreInAndOptionallyOutInSeconds) {
  const struct {
    const char* text;
    bool taken;
    double in, out;
  } cases[] = {
      {"2", true, 2.0, 0.0},        {"0:2", true, 0.0, 2.0},    {"1.5:0.25", true, 1.5, 0.25},
      {"0", true, 0.0, 0.0},        {".5", true, 0.5, 0.0},     {"5.", true, 5.0, 0.0},
      {"1e-1:2E0", true, 0.1, 2.0}, {"+1:+2", true, 1.0, 2.0},  {"0:0", true, 0.0, 0.0},
      {"", false, 0, 0},            {"x", false, 0, 0},         {"1:", false, 0, 0},
      {":2", false, 0, 0},          {":", false, 0, 0},         {"-1", false, 0, 0},
      {"1:-2", false, 0, 0},        {"-0", false, 0, 0},        {"nan", false, 0, 0},
      {"inf", false, 0, 0},         {"1:inf", false, 0, 0},     {"1:2:3", false, 0, 0},
      {" 1", false, 0, 0},          {"1 ", false, 0, 0},        {"1e999", false, 0, 0},
      {"0x10", false, 0, 0},        {"1,5", false, 0, 0},       {"2s", false, 0, 0},
      {"+", false, 0, 0},           {"+-1", false, 0, 0},       {"1e", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    FadeTimes times{7.0, 7.0};
    EXPECT_EQ(zvconvert::parseFadeTimes(c.text, &times), c.taken);
    // A refused text leaves the times as they were.
    EXPECT_EQ(times.in, c.taken ? c.in : 7.0);
    EXPECT_EQ(times.out, c.taken ? c.out : 7.0);
  }
}

TEST(FadeTest, TimesBecomeTheNearestWholeFrames) {
  EXPECT_EQ(zvconvert::fadeFrames(1.0, 8000.0), 8000);
  EXPECT_EQ(zvconvert::fadeFrames(0.5, 44100.0), 22050);
  EXPECT_EQ(zvconvert::fadeFrames(1.0 / 8000.0 * 0.49, 8000.0), 0);
  EXPECT_EQ(zvconvert::fadeFrames(1.0 / 8000.0 * 0.51, 8000.0), 1);
  EXPECT_EQ(zvconvert::fadeFrames(0.0, 48000.0), 0);
  // Far past any input, and still a count.
  EXPECT_GT(zvconvert::fadeFrames(1e300, 48000.0), std::int64_t{1} << 61);
}

// The half-cosine over 4 frames: 0, (1 - cos(pi/4)) / 2, 1/2, (1 + cos(pi/4)) / 2.
constexpr double kQuarter = 0.14644660940672624;
constexpr double kThreeQuarters = 0.85355339059327376;

struct GainCase {
  const char* what;
  std::int64_t in, out, frames;
  std::vector<double> gains;
};

TEST(FadeTest, EveryFrameHasTheGainOfItsCurve) {
  const double q = kQuarter, h = 0.5, t = kThreeQuarters;
  const GainCase cases[] = {
      {"in", 4, 0, 8, {0.0, q, h, t, 1, 1, 1, 1}},
      {"out", 0, 4, 8, {1, 1, 1, 1, t, h, q, 0.0}},
      {"both", 4, 4, 8, {0.0, q, h, t, t, h, q, 0.0}},
      {"one frame each", 1, 1, 3, {0.0, 1, 0.0}},
      {"none", 0, 0, 3, {1, 1, 1}},
      // Longer than the input: cut to it.
      {"in past the end", 12, 0, 4, {0.0, q, h, t}},
      // Meeting in the middle: the gains multiply.
      {"overlapping", 4, 4, 5, {0.0, q * t, h * h, t * q, 0.0}},
      {"out over all", 0, 4, 4, {t, h, q, 0.0}},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Fade fade(c.in, c.out, c.frames);
    ASSERT_EQ(static_cast<std::size_t>(c.frames), c.gains.size());
    for (std::int64_t n = 0; n < c.frames; ++n) {
      SCOPED_TRACE("frame " + std::to_string(n));
      const double expected = c.gains[static_cast<std::size_t>(n)];
      // The silent edges and the untouched frames are exact.
      if (expected == 0.0 || expected == 1.0) {
        EXPECT_EQ(fade.gain(n), expected);
      } else {
        EXPECT_NEAR(fade.gain(n), expected, 1e-15);
      }
    }
  }
}

TEST(FadeTest, FadesAreCutToTheInput) {
  const Fade longer(100, 50, 10);
  EXPECT_EQ(longer.inFrames(), 10);
  EXPECT_EQ(longer.outFrames(), 10);
  EXPECT_EQ(longer.gain(0), 0.0);
  EXPECT_EQ(longer.gain(9), 0.0);
  // An input of unknown length has no end to fade out to.
  const Fade unknown(4, 4, -1);
  EXPECT_EQ(unknown.inFrames(), 4);
  EXPECT_EQ(unknown.outFrames(), 0);
  EXPECT_EQ(unknown.gain(0), 0.0);
  EXPECT_EQ(unknown.gain(1000000), 1.0);
  EXPECT_FALSE(Fade(0, 0, 100).any());
  EXPECT_FALSE(Fade(0, 5, -1).any());
}

TEST(FadeTest, AFadeOutMirrorsTheFadeIn) {
  const std::int64_t frames = 1000, length = 441;
  const Fade in(length, 0, frames), out(0, length, frames);
  for (std::int64_t m = 0; m < frames; ++m) EXPECT_EQ(out.gain(frames - 1 - m), in.gain(m));
}

// Stereo frames of known samples, faded in blocks of every size from 1 to
// 7 frames: each sample is its value times its frame's gain, both
// channels alike, whatever block it fell in.
TEST(FadeTest, BlocksAnywhereInTheInputAreFadedFrameByFrame) {
  const std::int64_t frames = 40;
  const Fade fade(9, 13, frames);
  for (std::int64_t block = 1; block <= 7; ++block) {
    SCOPED_TRACE("block of " + std::to_string(block));
    std::vector<double> samples(static_cast<std::size_t>(frames * 2));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 2 == 0 ? 0.75 : -1.0);
    for (std::int64_t first = 0; first < frames; first += block) {
      const std::int64_t count = std::min(block, frames - first);
      fade.apply({samples.data() + first * 2, static_cast<std::size_t>(count * 2)}, 2, first);
    }
    for (std::int64_t n = 0; n < frames; ++n) {
      EXPECT_EQ(samples[static_cast<std::size_t>(n * 2)], 0.75 * fade.gain(n)) << n;
      EXPECT_EQ(samples[static_cast<std::size_t>(n * 2 + 1)], -1.0 * fade.gain(n)) << n;
    }
  }
}

// An input that runs on past the length its fade-out was counted to,
// one whose estimated length was short, stays silent after that end.
TEST(FadeTest, FramesPastTheCountedEndStaySilent) {
  const Fade fade(0, 4, 8);
  std::vector<double> samples(12, 1.0);
  fade.apply(samples, 1, 0);
  for (std::size_t n = 7; n < samples.size(); ++n) EXPECT_EQ(samples[n], 0.0) << n;
  EXPECT_EQ(samples[3], 1.0);
}

}  // namespace
