// The loudness meter held to the test signals of EBU Tech 3341 and 3342,
// and its true peak to signals whose peak between the samples is known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "convert/loudness.h"
#include "convert/truepeak.h"

namespace {

using zvconvert::LoudnessMeter;
using zvconvert::TruePeak;

// seconds of a sine of frequency Hz, amplitude peak and phase, in the
// channels listed of count, at rate Hz.
std::vector<double> sine(double seconds, double rate, double frequency, double peak,
                         std::vector<int> in_channels, int count, double phase = 0.0) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<double> samples(frames * static_cast<std::size_t>(count), 0.0);
  for (std::size_t i = 0; i < frames; ++i) {
    const double value =
        peak * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate + phase);
    for (int c : in_channels) samples[i * static_cast<std::size_t>(count) + c] = value;
  }
  return samples;
}

double level(double db) { return std::pow(10.0, db / 20.0); }

double db(double magnitude) { return 20.0 * std::log10(magnitude); }

double truePeakOf(const std::vector<double>& samples, int channels, double rate,
                  std::size_t block_frames = 4096) {
  TruePeak peak(channels, rate);
  const std::size_t block = block_frames * static_cast<std::size_t>(channels);
  for (std::size_t at = 0; at < samples.size(); at += block)
    peak.add(std::span(samples).subspan(at, std::min(block, samples.size() - at)));
  return peak.truePeak();
}

zvconvert::Loudness measure(const std::vector<double>& samples, int channels, double rate,
                            unsigned parts, bool threaded = false) {
  std::string why;
  EXPECT_TRUE(zvconvert::loudnessAvailable(&why)) << why;
  LoudnessMeter meter(channels, rate, parts, threaded);
  EXPECT_TRUE(meter.ok());
  const std::size_t block = 1000 * static_cast<std::size_t>(channels);
  for (std::size_t at = 0; at < samples.size(); at += block)
    meter.add(std::span(samples).subspan(at, std::min(block, samples.size() - at)));
  return meter.result();
}

TEST(TruePeakTest, FindsThePeaksBetweenTheSamples) {
  const struct {
    const char* name;
    std::vector<double> samples;
    double rate, true_db, sample_db, tolerance;
  } cases[] = {
      // A quarter of the rate at 45 degrees: every sample 3 dB under the peak.
      {"fs/4 at 45 degrees", sine(1, 48000, 12000, 1.0, {0}, 1, std::numbers::pi / 4), 48000,
       0.0, db(std::sqrt(0.5)), 0.15},
      {"997 Hz at full scale", sine(1, 48000, 997, 1.0, {0}, 1), 48000, 0.0, 0.0, 0.01},
      {"past full scale", sine(1, 48000, 1000, 2.0, {0}, 1), 48000, db(2.0), db(2.0), 0.01},
      // Twice oversampled, the middle point of fs/4 at 45 degrees is the peak.
      {"96 kHz, half steps", sine(1, 96000, 24000, 1.0, {0}, 1, std::numbers::pi / 4), 96000,
       0.0, db(std::sqrt(0.5)), 0.15},
      // From 192 kHz on, the samples are the peak.
      {"192 kHz, samples", sine(1, 192000, 48000, 1.0, {0}, 1, std::numbers::pi / 4), 192000,
       db(std::sqrt(0.5)), db(std::sqrt(0.5)), 1e-9},
  };
  for (const auto& c : cases) {
    TruePeak peak(1, c.rate);
    peak.add(c.samples);
    EXPECT_NEAR(db(peak.samplePeak()), c.sample_db, 1e-9) << c.name;
    EXPECT_NEAR(db(peak.truePeak()), c.true_db, c.tolerance) << c.name;
  }
  TruePeak silent(2, 48000);
  silent.add(std::vector<double>(200, 0.0));
  EXPECT_EQ(silent.truePeak(), 0.0);
}

TEST(TruePeakTest, BlocksAndChannelsDoNotChangeThePeak) {
  // A tone in the second channel only, cut off at its loudest: the ring
  // after the last sample counts as the silence that follows would give.
  std::vector<double> samples = sine(0.1, 48000, 11000, 0.9, {1}, 2, 0.7);
  const double whole = truePeakOf(samples, 2, 48000, samples.size());
  for (std::size_t block : {1u, 7u, 16u, 17u, 1000u})
    EXPECT_EQ(truePeakOf(samples, 2, 48000, block), whole) << block;
  std::vector<double> padded = samples;
  padded.resize(samples.size() + 64, 0.0);
  EXPECT_EQ(truePeakOf(padded, 2, 48000), whole);
  std::vector<double> swapped(samples.size());
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    swapped[i] = samples[i + 1];
    swapped[i + 1] = samples[i];
  }
  EXPECT_EQ(truePeakOf(swapped, 2, 48000), whole);
}

// EBU Tech 3341's stereo sines at -23 and -33 dBFS read -23.0 and -33.0
// LUFS; BS.1770 weighs the centre as a front, the surrounds 1.5 dB up and
// leaves the LFE out.
TEST(LoudnessMeterTest, ReadsTheStandardsSignals) {
  const struct {
    const char* name;
    std::vector<double> samples;
    int channels;
    double lufs;
  } cases[] = {
      {"stereo -23 dBFS", sine(3, 48000, 1000, level(-23), {0, 1}, 2), 2, -23.0},
      {"stereo -33 dBFS", sine(3, 48000, 1000, level(-33), {0, 1}, 2), 2, -33.0},
      {"mono -20 dBFS", sine(3, 48000, 1000, level(-20), {0}, 1), 1, -23.0},
      {"5.1 centre", sine(3, 48000, 1000, level(-20), {2}, 6), 6, -23.0},
      {"5.1 left surround", sine(3, 48000, 1000, level(-20), {4}, 6), 6, -23.0 + 1.5},
      {"5.1 all but LFE", sine(3, 48000, 1000, level(-30), {0, 1, 2, 4, 5}, 6), 6,
       -33.0 + 10 * std::log10(3.0 + 2 * std::pow(10.0, 0.15))},
  };
  for (const auto& c : cases) {
    const zvconvert::Loudness figures =
        measure(c.samples, c.channels, 48000, zvconvert::kMeterLoudness);
    EXPECT_NEAR(figures.integrated, c.lufs, 0.1) << c.name;
  }
  // Only the LFE: nothing the meter counts.
  const auto lfe = measure(sine(1, 48000, 60, 0.5, {3}, 6), 6, 48000,
                           zvconvert::kMeterLoudness | zvconvert::kMeterSamplePeak);
  EXPECT_EQ(lfe.integrated, -HUGE_VAL);
  EXPECT_NEAR(lfe.sample_peak, db(0.5), 0.01);
}

// EBU Tech 3342's first signal: 20 s at -20 dBFS, then 20 s at -30, a
// range of 10 LU.
TEST(LoudnessMeterTest, MeasuresTheRange) {
  std::vector<double> samples = sine(20, 48000, 1000, level(-20), {0, 1}, 2);
  const std::vector<double> quieter = sine(20, 48000, 1000, level(-30), {0, 1}, 2);
  samples.insert(samples.end(), quieter.begin(), quieter.end());
  EXPECT_NEAR(measure(samples, 2, 48000, zvconvert::kMeterLoudness).range, 10.0, 0.1);
}

TEST(LoudnessMeterTest, ThreadsMeasureWhatOneThreadDoes) {
  std::vector<double> samples = sine(2, 48000, 1000, level(-20), {0, 1}, 2);
  const std::vector<double> louder = sine(2, 48000, 3000, level(-10), {0}, 2);
  samples.insert(samples.end(), louder.begin(), louder.end());
  const zvconvert::Loudness alone = measure(samples, 2, 48000, zvconvert::kMeterAll, false);
  EXPECT_NEAR(alone.sample_peak, -10.0, 0.01);
  EXPECT_NEAR(alone.true_peak, -10.0, 0.05);
  EXPECT_GT(alone.range, 1.0);
  const zvconvert::Loudness threaded = measure(samples, 2, 48000, zvconvert::kMeterAll, true);
  EXPECT_EQ(threaded.integrated, alone.integrated);
  EXPECT_EQ(threaded.range, alone.range);
  EXPECT_EQ(threaded.true_peak, alone.true_peak);
  EXPECT_EQ(threaded.sample_peak, alone.sample_peak);
}

TEST(LoudnessMeterTest, MeasuresOnlyWhatIsAsked) {
  LoudnessMeter meter(1, 8000, zvconvert::kMeterSamplePeak, true);
  meter.add(sine(1, 8000, 100, 0.25, {0}, 1, 1.0));
  const zvconvert::Loudness figures = meter.result();
  EXPECT_NEAR(figures.sample_peak, db(0.25), 0.01);
  EXPECT_EQ(figures.integrated, 0.0);
  EXPECT_EQ(figures.true_peak, 0.0);
}

// Loudness is measured from the telephone's rate up to the highest rate
// libebur128 takes, peaks at any rate; a sound without channels or rate
// makes no meter.
TEST(LoudnessMeterTest, TellsWhichSoundsItMeasures) {
  const unsigned all = zvconvert::kMeterAll, peak = zvconvert::kMeterSamplePeak;
  const struct {
    int channels;
    double rate;
    unsigned parts;
    bool measures;
  } cases[] = {
      {1, 7999, all, false}, {1, 8000, all, true},   {1, 2822400, all, true},
      {1, 2822401, all, false}, {1, 16, peak, true}, {0, 48000, all, false},
      {0, 48000, peak, false}, {2, 0, peak, false},  {2, -1, peak, false},
  };
  for (const auto& c : cases) {
    LoudnessMeter meter(c.channels, c.rate, c.parts, true);
    EXPECT_EQ(meter.ok(), c.measures) << c.channels << " channels at " << c.rate;
    if (!meter.ok()) continue;
    meter.add(std::vector<double>(100 * static_cast<std::size_t>(c.channels), 0.5));
    EXPECT_NEAR(meter.result().sample_peak, db(0.5), 1e-9) << c.rate;
  }
}

TEST(LoudnessMeterTest, ShowsDecibelsWithOneDecimal) {
  const struct {
    double db;
    const char* text;
  } cases[] = {{-23.04, "-23.0"}, {-0.04, "0.0"}, {0.06, "0.1"}, {-HUGE_VAL, "-inf"},
               {6.02, "6.0"}};
  for (const auto& c : cases) EXPECT_EQ(zvconvert::decibelText(c.db), c.text) << c.db;
}

}  // namespace
