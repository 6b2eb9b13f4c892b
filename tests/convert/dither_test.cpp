// TPDF dither: within one step either way, triangular, and not silent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/convert.h"
#include "convert/dither.h"

namespace {

// Targets 33 and 64 lose nothing, not even 64 into 33, and a target of zero or below answers
// false.
TEST(DitherTest, WidthIsLostOnlyIntoNarrowerIntegers) {
  const struct {
    int in, out;
    bool loses;
  } cases[] = {
      {24, 16, true}, {32, 24, true}, {33, 24, true}, {64, 32, true}, {16, 8, true},
      {16, 16, false}, {24, 24, false}, {16, 24, false}, {24, 33, false}, {64, 64, false},
      {33, 64, false}, {64, 33, false}, {16, 0, false}, {16, -8, false}, {16, 1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zvconvert::losesWidth(c.in, c.out), c.loses) << c.in << " -> " << c.out;
}

// An odd count, so that the lanes' tail is used as well.
TEST(DitherTest, NoiseIsTriangularWithinOneStep) {
  constexpr double kStep = 1.0 / 32768.0;
  constexpr long kCount = 200001;
  // The base 0.25 shows that the noise is added: samples overwritten with it would lie about 8192
  // steps off.
  std::vector<double> samples(kCount, 0.25);
  zvconvert::Dither(kStep).apply(samples.data(), kCount);
  double sum = 0.0, squares = 0.0;
  long zero = 0, beyond_half = 0;
  for (double sample : samples) {
    const double d = (sample - 0.25) / kStep;
    ASSERT_LT(std::fabs(d), 1.0);
    sum += d;
    squares += d * d;
    zero += d == 0.0;
    beyond_half += std::fabs(d) > 0.5;
  }
  // A triangle over -1..1: mean 0, variance 1/6, and 1/8 of it beyond
  // either half step.
  EXPECT_NEAR(sum / kCount, 0.0, 0.01);
  // The sum of two uniform values one step wide has this variance, 1/12 + 1/12.
  EXPECT_NEAR(squares / kCount, 1.0 / 6.0, 0.005);
  // Both tails are counted together, 1/8 + 1/8.
  EXPECT_NEAR(static_cast<double>(beyond_half) / kCount, 0.25, 0.01);
  // At most 199 of the 200001 samples may stay unchanged.
  EXPECT_LT(zero, kCount / 1000);
}

TEST(DitherTest, TheSameSeedGivesTheSameNoise) {
  std::vector<double> a(1000, 0.0), b(1000, 0.0);
  zvconvert::Dither(1.0).apply(a.data(), 1000);
  // A new object starts the sequence from its beginning, so both runs agree bit for bit.
  zvconvert::Dither(1.0).apply(b.data(), 1000);
  EXPECT_EQ(a, b);
  std::vector<double> c(1000, 0.0);
  zvconvert::Dither dither(1.0);
  dither.apply(c.data(), 500);
  // One object carries its state from call to call; starting over would repeat the first 500
  // values.
  dither.apply(c.data() + 500, 500);
  EXPECT_NE(std::vector<double>(c.begin() + 500, c.end()),
            std::vector<double>(c.begin(), c.begin() + 500));
}

TEST(DitherTest, HowTheSamplesAreSplitDoesNotChangeTheNoise) {
  std::vector<double> whole(3000, 0.0), split(3000, 0.0);
  zvconvert::Dither(1.0).apply(whole.data(), 3000);
  zvconvert::Dither dither(1.0);
  long at = 0;
  // The parts add up to 3000, and their uneven sizes make later calls start at odd positions in
  // the sequence.
  for (long part : {1L, 7L, 255L, 256L, 1023L, 1458L}) {
    dither.apply(split.data() + at, part);
    at += part;
  }
  ASSERT_EQ(at, 3000);
  EXPECT_EQ(split, whole);
}

}  // namespace
