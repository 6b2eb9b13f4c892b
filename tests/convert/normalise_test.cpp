// Levels as the command line gives them, and the one gain that reaches one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/normalise.h"

namespace {

using zvconvert::Level;
using zvconvert::LevelUnit;

// Checks how a level is read from text and turned into one gain. parseLevel fills a Level or gives
// a reason, normalisingGain sets such a Level against a measured Loudness under a ceiling,
// meterPartsFor tells which measurements a unit calls for, and gainFactor turns decibels into a
// multiplier. The tests share no state and can run in any order.
TEST(NormaliseTest, ReadsALevelWithItsUnit) {
  const struct {
    const char* text;
    double value;
    LevelUnit unit;
  } good[] = {
      {"-16LUFS", -16.0, LevelUnit::kLufs}, {"-23.5lufs", -23.5, LevelUnit::kLufs},
      {"-1dBFS", -1.0, LevelUnit::kDbfs},   {"-0.1 dbtp", -0.1, LevelUnit::kDbtp},
      {"0dBTP", 0.0, LevelUnit::kDbtp},     {"-70LUFS", -70.0, LevelUnit::kLufs},
      {"+0dBFS", 0.0, LevelUnit::kDbfs},    {"-.5dBFS", -0.5, LevelUnit::kDbfs},
  };
  for (const auto& c : good) {
    Level level;
    std::string why;
    ASSERT_TRUE(zvconvert::parseLevel(c.text, &level, &why)) << c.text << ": " << why;
    EXPECT_EQ(level.value, c.value) << c.text;
    EXPECT_EQ(level.unit, c.unit) << c.text;
  }
  // The limits sit right beside accepted texts: 1dBFS fails though +0dBFS passes, and -71LUFS
  // fails though -70LUFS passes. A refusal has to quote the text in why.
  const char* bad[] = {"-16",     "LUFS",     "-16LU",  "-16 LUFS x", "--16LUFS", "infLUFS",
                       "nanLUFS", "-16dB",    "",       "1dBFS",      "-71LUFS",  "-16LUFSS",
                       "-1e400dBFS", "- 16LUFS"};
  for (const char* text : bad) {
    Level level;
    std::string why;
    EXPECT_FALSE(zvconvert::parseLevel(text, &level, &why)) << text;
    EXPECT_NE(why.find(text), std::string::npos) << why;
  }
}

TEST(NormaliseTest, FindsTheGainThatReachesTheTarget) {
  const double inf = HUGE_VAL;
  // wanted is the target less the measurement in the target's own unit; applied is what the
  // ceiling leaves of it. In "up to the ceiling" -16 - (-23) = 7 would lift the true peak from -4
  // to 3, so -1 - (-4) = 3 is applied. A peak of -8 lands on -1 exactly and lowers nothing. Peak
  // targets ignore the ceiling, and a measurement of minus infinity has no finite gain, so both
  // values are 0.
  const struct {
    const char* name;
    Level target;
    zvconvert::Loudness measured;  // integrated, range, true peak, sample peak
    double ceiling;
    bool reachable, lowered;
    double wanted, applied;
  } cases[] = {
      {"loudness up", {-16, LevelUnit::kLufs}, {-23, 5, -8, -9}, -1, true, false, 7, 7},
      {"loudness down", {-23, LevelUnit::kLufs}, {-14, 5, -0.5, -1}, -1, true, false, -9, -9},
      {"up to the ceiling", {-16, LevelUnit::kLufs}, {-23, 5, -4, -5}, -1, true, true, 7, 3},
      {"at the ceiling exactly", {-16, LevelUnit::kLufs}, {-23, 5, -8, -9}, -1, true, false, 7, 7},
      {"a lower ceiling", {-16, LevelUnit::kLufs}, {-23, 5, -8, -9}, -2, true, true, 7, 6},
      {"sample peak", {-1, LevelUnit::kDbfs}, {-23, 5, 0.5, -3}, -1, true, false, 2, 2},
      {"true peak", {-1, LevelUnit::kDbtp}, {-23, 5, 0.5, -3}, -1, true, false, -1.5, -1.5},
      {"peaks keep no ceiling", {0, LevelUnit::kDbtp}, {-23, 5, -6, -6}, -1, true, false, 6, 6},
      {"below the gate", {-16, LevelUnit::kLufs}, {-inf, 0, -50, -50}, -1, false, false, 0, 0},
      {"silent", {-1, LevelUnit::kDbfs}, {-inf, 0, -inf, -inf}, -1, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto gain = zvconvert::normalisingGain(c.target, c.measured, c.ceiling);
    EXPECT_EQ(gain.reachable, c.reachable) << c.name;
    EXPECT_EQ(gain.ceiling_lowered, c.lowered) << c.name;
    EXPECT_DOUBLE_EQ(gain.wanted_db, c.wanted) << c.name;
    EXPECT_DOUBLE_EQ(gain.db, c.applied) << c.name;
  }
}

TEST(NormaliseTest, MetersOnlyWhatTheTargetNeeds) {
  EXPECT_EQ(zvconvert::meterPartsFor(LevelUnit::kLufs),
            zvconvert::kMeterLoudness | zvconvert::kMeterTruePeak);
  EXPECT_EQ(zvconvert::meterPartsFor(LevelUnit::kDbfs), zvconvert::kMeterSamplePeak);
  EXPECT_EQ(zvconvert::meterPartsFor(LevelUnit::kDbtp), zvconvert::kMeterTruePeak);
  // The factor is for amplitude, not power: 10^(-6/20) is about 0.501.
  EXPECT_DOUBLE_EQ(zvconvert::gainFactor(-6.0), 0.50118723362727224);
}

}  // namespace
