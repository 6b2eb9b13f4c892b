// The chain after the reader, writing to a writer held in memory: the
// fused passes give what the stage's doubles give, a writer that takes
// less ends the hand-over, and silence is plain zeros in whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/chain.h"
#include "convert/loudness.h"
#include "convert/plan.h"
#include "tests/support/memoryplugin.h"

namespace {

using zvconvert::Chain;
using zvconvert::Format;
using zvconvert::Plan;
using zvconvert::Route;
using zvconvert::Written;

// A 16-bit writer of channels channels in memory.
struct Writer {
  explicit Writer(int channels) {
    plugin.num_channel = channels;
    plugin.samp_bit = 16;
    plugin.write_sample_bytes = 2;
  }
  MemoryPlugin plugin{"output 1.3"};
};

// 24-bit samples as the reader hands them over (in 32-bit containers) and
// as the doubles it would widen them to, loud enough to clip at a gain.
struct Samples24 {
  explicit Samples24(int count) {
    for (int i = 0; i < count; ++i) {
      const int32_t value = static_cast<int32_t>(int64_t{i} * 1234567 % 16777216) - 8388608;
      raw.push_back(value);
      doubles.push_back(value / 8388608.0);
    }
  }
  std::vector<int32_t> raw;
  std::vector<double> doubles;
};

// What the chain hands the writer for the samples, in blocks of block.
template <typename Sample>
std::vector<int16_t> writtenThrough(const Plan& plan, std::vector<Sample> samples, int block) {
  Writer writer(plan.out.num_channel);
  Chain chain;
  std::string why;
  EXPECT_TRUE(chain.start(plan, writer.plugin.handle(), block, &why)) << why;
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const int n = static_cast<int>(std::min<std::size_t>(block, samples.size() - at));
    const Written written = chain.write(reinterpret_cast<double*>(samples.data() + at), n, 24);
    EXPECT_FALSE(written.refused);
    EXPECT_EQ(written.samples, n);
  }
  EXPECT_FALSE(chain.finish().refused);
  EXPECT_EQ(chain.written(), static_cast<std::int64_t>(samples.size()));
  return writer.plugin.written<int16_t>();
}

// The dithered pass adds the noise in the kernel, to the reader's own
// samples; the stage adds the same noise to their doubles. Every sample
// comes out the same, block after block, whatever the gain.
TEST(ChainTest, DitheredPassWritesWhatTheStagesDitheredDoublesGive) {
  const Samples24 samples(3000);
  for (double gain : {1.0, 0.5, -1.5, 3.0}) {
    const Plan fused = zvconvert::planRoute({24, 1, 8000}, {16, 1, 8000}, gain, true);
    ASSERT_EQ(fused.route, Route::kDitheredPass);
    Plan staged = fused;
    staged.route = Route::kStage;
    const std::vector<int16_t> expected = writtenThrough(staged, samples.doubles, 700);
    EXPECT_EQ(writtenThrough(fused, samples.raw, 700), expected) << gain;
  }
}

// Without dither the kernel pass is the stage's final pass too.
TEST(ChainTest, KernelPassWritesWhatTheFinalPassOfDoublesGives) {
  const Samples24 samples(2000);
  for (double gain : {1.0, 0.5, -1.5, 3.0}) {
    const Plan fused = zvconvert::planRoute({24, 1, 8000}, {16, 1, 8000}, gain, false);
    ASSERT_EQ(fused.route, Route::kKernelPass);
    Plan staged = fused;
    staged.route = Route::kStage;
    const std::vector<int16_t> expected = writtenThrough(staged, samples.doubles, 512);
    EXPECT_EQ(writtenThrough(fused, samples.raw, 512), expected) << gain;
  }
}

// The fades follow the input's frames across the blocks it comes in, and
// start again with the next input: each input is written as its doubles
// faded all at once would be.
TEST(ChainTest, FadesFollowEachInputsFramesAcrossBlocks) {
  const Samples24 samples(2000);  // two channels of 1000 frames
  const zvconvert::Fade fade(300, 500, 1000);
  std::vector<double> faded = samples.doubles;
  fade.apply(faded, 2, 0);
  Plan unfaded = zvconvert::planRoute({24, 2, 8000}, {16, 2, 8000}, 0.5, false);
  unfaded.route = Route::kStage;
  const std::vector<int16_t> once = writtenThrough(unfaded, faded, 2000);

  const Plan plan = zvconvert::planRoute({24, 2, 8000}, {16, 2, 8000}, 0.5, false, fade);
  Writer writer(2);
  Chain chain;
  for (int input = 0; input < 2; ++input) {
    std::string why;
    ASSERT_TRUE(chain.start(plan, writer.plugin.handle(), 350, &why)) << why;
    std::vector<double> block = samples.doubles;
    for (int at = 0; at < 2000; at += 700) {
      const int n = std::min(700, 2000 - at);
      EXPECT_EQ(chain.write(block.data() + at, n, 24).samples, n);
    }
  }
  std::vector<int16_t> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(writer.plugin.written<int16_t>(), expected);
}

// A writer that takes less than it is handed is a refusal on every route,
// and the chain stops handing it samples.
TEST(ChainTest, AWriterThatTakesLessIsARefusal) {
  const struct {
    Format read, written;
    bool dither;
  } routes[] = {
      {{24, 1, 8000}, {16, 1, 8000}, false},  // the reader's samples, weighted
      {{24, 1, 8000}, {16, 1, 8000}, true},   // dithered in the kernel
      {{24, 1, 8000}, {16, 2, 8000}, false},  // mixed into two channels
  };
  for (const auto& r : routes) {
    for (int result : {-1, 0, 7}) {
      Writer writer(r.written.num_channel);
      writer.plugin.write_results = {result};
      const Plan plan = zvconvert::planRoute(r.read, r.written, 1.0, r.dither);
      Chain chain;
      std::string why;
      ASSERT_TRUE(chain.start(plan, writer.plugin.handle(), 64, &why)) << why;
      Samples24 samples(64);
      double* block = plan.doubles() ? samples.doubles.data()
                                     : reinterpret_cast<double*>(samples.raw.data());
      const Written written = chain.write(block, 64, 24);
      EXPECT_TRUE(written.refused) << r.written.num_channel << " channels, " << result;
      EXPECT_EQ(writer.plugin.write_lengths.size(), 1u);
    }
  }
}

// A meter sees what the writer is given, weighted and, for an integer
// writer, clipped as it clips; the samples written stay the same.
TEST(ChainTest, AMeterSeesWhatTheWriterIsGiven) {
  const Samples24 samples(2000);
  double loudest = 0.0;
  for (double value : samples.doubles) loudest = std::max(loudest, std::fabs(value));
  for (double gain : {0.25, -0.5, 3.0}) {
    Plan plan = zvconvert::planRoute({24, 1, 8000}, {16, 1, 8000}, gain, false);
    const std::vector<int16_t> unmeasured = writtenThrough(plan, samples.raw, 500);
    zvconvert::takeDoubles(&plan);
    Writer writer(1);
    Chain chain;
    std::string why;
    ASSERT_TRUE(chain.start(plan, writer.plugin.handle(), 500, &why)) << why;
    zvconvert::LoudnessMeter meter(1, 8000, zvconvert::kMeterSamplePeak, false);
    chain.measure(&meter);
    std::vector<double> doubles = samples.doubles;
    for (std::size_t at = 0; at < doubles.size(); at += 500)
      EXPECT_FALSE(chain.write(doubles.data() + at, 500, 24).refused);
    EXPECT_EQ(writer.plugin.written<int16_t>(), unmeasured) << gain;
    const double peak = std::min(loudest * std::fabs(gain), 1.0);
    EXPECT_NEAR(meter.result().sample_peak, 20 * std::log10(peak), 1e-9) << gain;
  }
}

// Silence comes in whole output frames, and neither the gain nor the
// dither touches it.
TEST(ChainTest, SilenceIsZerosInWholeOutputFrames) {
  Writer writer(2);
  const Plan plan = zvconvert::planRoute({24, 1, 8000}, {16, 2, 16000}, 3.0, true);
  Chain chain;
  std::string why;
  ASSERT_TRUE(chain.start(plan, writer.plugin.handle(), 100, &why)) << why;
  const int block = chain.silenceBlock();
  ASSERT_GT(block, 0);
  EXPECT_EQ(block % 2, 0);
  const Written written = chain.writeSilence(block + 2);
  EXPECT_FALSE(written.refused);
  EXPECT_EQ(written.samples, block);
  EXPECT_EQ(writer.plugin.written<int16_t>(), std::vector<int16_t>(block, 0));
  EXPECT_EQ(chain.written(), block);
}

}  // namespace
