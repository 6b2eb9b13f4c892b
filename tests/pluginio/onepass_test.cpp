// The path that never makes doubles: a reader's samples read in their own
// data format and written in one pass give exactly what reading them as
// doubles and writing those gives (the same bytes, blocks and clipped
// samples), for every reader width, writer width and a table of gains,
// with each set of conversion kernels; samples already in the writer's
// format at gain 1.0 reach it as they were read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/memoryplugin.h"
#include "tests/support/tracecapture.h"
#include "pluginio/pluginio.h"
#include "pluginio/sampleconvert.h"
#include "zv/sampledata.h"

namespace {

// What a writer received and what the host counted as clipped.
struct Written {
  std::vector<unsigned char> bytes;
  std::vector<int> blocks;
  int64_t clipped = 0;
  double peak = 0.0;
  int result = 0;
};

// A reader of samp_bit: its samples as the plugin hands them over. Random
// bit patterns over the whole container, so that 8- and 24-bit readers
// also hand over values beyond their width, then the limits of the
// container; doubles add values beyond full scale, infinities and NaN.
std::vector<unsigned char> readerSamples(int samp_bit, int count) {
  std::mt19937 random(static_cast<unsigned>(samp_bit));
  std::vector<unsigned char> bytes;
  auto add = [&bytes](const auto& value) {
    const auto* raw = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
  };
  for (int i = 0; i < count; ++i) {
    switch (zvReaderSampleData(samp_bit)) {
      case ZV_SAMPLE_INT16: add(static_cast<int16_t>(random())); break;
      case ZV_SAMPLE_INT32: add(static_cast<int32_t>(random())); break;
      case ZV_SAMPLE_FLOAT:
      case ZV_SAMPLE_DOUBLE:
        add(std::uniform_real_distribution<double>(-1.5, 1.5)(random));
        break;
    }
  }
  switch (zvReaderSampleData(samp_bit)) {
    case ZV_SAMPLE_INT16:
      for (int16_t v : {int16_t{-32768}, int16_t{32767}, int16_t{0}, int16_t{-1}, int16_t{1}}) add(v);
      break;
    case ZV_SAMPLE_INT32:
      for (int32_t v : {INT32_MIN, INT32_MAX, 8388607, -8388608, 8388608, 0, 1}) add(v);
      break;
    case ZV_SAMPLE_FLOAT:
    case ZV_SAMPLE_DOUBLE:
      for (double v : {1.0, -1.0, 2.5, -1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 4.9e-324, 0.0})
        add(v);
      break;
  }
  return bytes;
}

// The reader's samples as the player holds them: read into a block of
// doubles, widened or not.
std::vector<double> readBlock(int samp_bit, const std::vector<unsigned char>& delivered,
                              bool widen, int& read_bits) {
  MemoryPlugin input("input 1.3");
  input.samp_bit = samp_bit;
  input.delivered = delivered;
  input.delivered_sample_bytes = zvSampleDataBytes(zvReaderSampleData(samp_bit));
  const int count = static_cast<int>(delivered.size()) / input.delivered_sample_bytes;
  std::vector<double> block(static_cast<std::size_t>(count));
  const int n = widen ? zvReadPluginDouble(input.handle(), block.data(), count)
                      : zvReadPluginSamples(input.handle(), block.data(), count, &read_bits);
  EXPECT_EQ(n, count);
  return block;
}

struct WriterFormat {
  int samp_bit;
  uint32_t flags;
};

template <typename WriteCall>
Written writeWith(const WriterFormat& writer, int num_channel, WriteCall write) {
  MemoryPlugin output("output 1.3");
  output.samp_bit = writer.samp_bit;
  output.num_channel = num_channel;
  output.rec.head.plugin_flags = writer.flags;
  output.write_sample_bytes = zvSampleDataBytes(zvWriterSampleData(writer.samp_bit, writer.flags));
  Written written;
  written.result = write(output.handle());
  written.bytes = output.written_bytes;
  written.blocks = output.write_lengths;
  written.clipped = zvTakePluginClipCount(output.handle(), &written.peak);
  return written;
}

constexpr int kReaderBits[] = {8, 12, 16, 20, 24, 28, 32, 33, 64};
constexpr WriterFormat kWriters[] = {
    {8, 0},  {12, 0}, {16, 0}, {20, 0},  {24, 0}, {28, 0},
    {32, 0}, {33, 0}, {33, ZV_PLUGIN_FLOAT_DATA}, {40, 0}, {64, 0}};

// Gains of every kind: none, halving, doubling (which clips), negative,
// zero, products with the scale too small to be exact (one that is not
// zero, one that would be, one that rounds up to a normal number), and
// random ones.
std::vector<double> gains() {
  // The last tiny one's product with 2^-15 rounds up to the smallest
  // normal number.
  std::vector<double> all = {1.0, 0.5, 2.0, -1.0, 0.0, 1e-310, 4.9e-324, 3.0e-5,
                             0x1.fffffffffffffp-1008};
  std::mt19937 random(11);
  for (int i = 0; i < 5; ++i) all.push_back(std::uniform_real_distribution<double>(-4, 4)(random));
  return all;
}

std::string kernelName(ConversionKernels kernels) {
  switch (kernels) {
    case ConversionKernels::kBaseline: return "baseline";
    case ConversionKernels::kAvx2: return "AVX2";
    case ConversionKernels::kAvx512: return "AVX512";
    case ConversionKernels::kBest: return "best";
  }
  return "?";
}

class OnePassTest : public ::testing::TestWithParam<ConversionKernels> {
 protected:
  void SetUp() override {
    if (!useConversionKernels(GetParam()))
      GTEST_SKIP() << "this processor does not run the " << kernelName(GetParam())
                   << " kernels; the other sets are tested";
  }
  void TearDown() override { useConversionKernels(ConversionKernels::kBest); }
};

TEST_P(OnePassTest, GivesWhatReadingAndWritingDoublesGives) {
  // Three channels and more samples than a work buffer holds, so that the
  // blocks are cut into whole frames.
  constexpr int kChannels = 3;
  constexpr int kSamples = 3 * 1500;
  for (int reader_bits : kReaderBits) {
    const std::vector<unsigned char> delivered = readerSamples(reader_bits, kSamples);
    int read_bits = 0;
    const std::vector<double> doubles = readBlock(reader_bits, delivered, true, read_bits);
    const std::vector<double> raw = readBlock(reader_bits, delivered, false, read_bits);
    ASSERT_EQ(read_bits, reader_bits);
    const int count = static_cast<int>(doubles.size()) / kChannels * kChannels;
    for (const WriterFormat& writer : kWriters) {
      for (double gain : gains()) {
        SCOPED_TRACE(std::to_string(reader_bits) + " bits into " +
                     std::to_string(writer.samp_bit) + (writer.flags != 0 ? " float" : "") +
                     " bits at gain " + ::testing::PrintToString(gain));
        const Written expected = writeWith(writer, kChannels, [&](zvPlugin* output) {
          return zvWritePluginDoubleWeighted(output, doubles.data(), count, gain);
        });
        const Written actual = writeWith(writer, kChannels, [&](zvPlugin* output) {
          return zvWritePluginSamplesWeighted(output, raw.data(), count, read_bits, gain);
        });
        ASSERT_EQ(actual.result, expected.result);
        ASSERT_EQ(actual.blocks, expected.blocks);
        ASSERT_EQ(actual.bytes.size(), expected.bytes.size());
        ASSERT_TRUE(std::memcmp(actual.bytes.data(), expected.bytes.data(),
                                actual.bytes.size()) == 0);
        EXPECT_EQ(actual.clipped, expected.clipped);
        EXPECT_EQ(actual.peak, expected.peak);
      }
    }
  }
}

// With dither: noise added to each widened sample before the weight gives
// what adding it to the doubles and writing those gives, for every reader
// width, writer width and gain, clipped samples included. The noise is on
// the scale of a 16-bit step and on the writer's own, and holds the
// extremes of its type; gains that are powers of two, from one shift of 1
// to one of 17, are done in integers, which must give the same.
TEST_P(OnePassTest, DitheredGivesWhatDitheringTheDoublesGives) {
  constexpr int kChannels = 3;
  constexpr int kSamples = 3 * 1500;
  std::mt19937 random(7);
  for (int reader_bits : kReaderBits) {
    const std::vector<unsigned char> delivered = readerSamples(reader_bits, kSamples);
    int read_bits = 0;
    const std::vector<double> doubles = readBlock(reader_bits, delivered, true, read_bits);
    const std::vector<double> raw = readBlock(reader_bits, delivered, false, read_bits);
    const int count = static_cast<int>(doubles.size()) / kChannels * kChannels;
    std::vector<int32_t> noise(static_cast<std::size_t>(count));
    for (int32_t& n : noise) n = static_cast<int32_t>(random() % 131071) - 65535;
    const int32_t extremes[] = {INT32_MIN, INT32_MAX, -65535, 65535, 0};
    for (int i = 0; i < 5; ++i) noise[static_cast<std::size_t>(count - 1 - 2 * i)] = extremes[i];
    for (const WriterFormat& writer : kWriters) {
      const double writer_scale = writer.samp_bit <= 32 && writer.flags == 0
                                      ? zvGetDoubleNormalizeFactor(writer.samp_bit)
                                      : 32768.0;
      for (double full_scale : {32768.0, writer_scale}) {
        for (double gain : {1.0, 0.5, -2.0, 0.7071067811865476, 4.0, 64.0, 128.0}) {
          SCOPED_TRACE(std::to_string(reader_bits) + " bits into " +
                       std::to_string(writer.samp_bit) + (writer.flags != 0 ? " float" : "") +
                       " bits at gain " + ::testing::PrintToString(gain) + ", noise of " +
                       ::testing::PrintToString(full_scale));
          const double scale = 1.0 / full_scale / 65536.0 / std::fabs(gain);
          std::vector<double> dithered = doubles;
          for (int i = 0; i < count; ++i) dithered[i] += noise[i] * scale;
          const Written expected = writeWith(writer, kChannels, [&](zvPlugin* output) {
            return zvWritePluginDoubleWeighted(output, dithered.data(), count, gain);
          });
          const Written actual = writeWith(writer, kChannels, [&](zvPlugin* output) {
            return zvWritePluginSamplesDithered(output, raw.data(), count, read_bits, gain,
                                                noise.data(), scale);
          });
          ASSERT_EQ(actual.result, expected.result);
          ASSERT_EQ(actual.blocks, expected.blocks);
          ASSERT_TRUE(actual.bytes == expected.bytes);
          EXPECT_EQ(actual.clipped, expected.clipped);
          EXPECT_EQ(actual.peak, expected.peak);
        }
      }
    }
  }
}

// 16-bit samples into 16 bits: every sample there is, at weights that are
// shifts (halving down to 2^-15, and 2^-16, which is not), whose float
// products match the doubles' (0.8, -1), whose do not (1/sqrt(2), a
// third) and that clip, in blocks before and after the float kernel is
// proven for the weight and taken.
TEST_P(OnePassTest, SixteenBitsGiveWhatDoublesGiveForEverySample) {
  std::vector<int16_t> source;
  for (int v = INT16_MIN; v <= INT16_MAX; ++v) source.push_back(static_cast<int16_t>(v));
  std::vector<double> widened(source.begin(), source.end());
  for (double& v : widened) v /= 32768.0;
  const int count = static_cast<int>(source.size());
  for (double gain : {0.5, 0.25, 0x1p-15, 0x1p-16, 0.8, -1.0, 0.7071067811865476, 1.0 / 3.0,
                      1.5, -3.0, 1e-3, 20000.0, 40000.0}) {
    SCOPED_TRACE("gain " + ::testing::PrintToString(gain));
    std::vector<int16_t> expected(source.size());
    ClipCount expected_clips;
    convertDoubles(widened.data(), count, expected.data(), 16, gain * 32768.0, expected_clips);
    // Past 2^18 samples at one weight the proof is made.
    for (int block = 0; block < 6; ++block) {
      std::vector<int16_t> actual(source.size());
      ClipCount clips;
      convertSamples(source.data(), 16, count, actual.data(), 16, gain * 32768.0, clips);
      ASSERT_EQ(actual, expected) << "block " << block;
      EXPECT_EQ(clips.samples, expected_clips.samples);
      EXPECT_EQ(clips.peak, expected_clips.peak);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, OnePassTest,
                         ::testing::Values(ConversionKernels::kBaseline, ConversionKernels::kAvx2,
                                           ConversionKernels::kAvx512),
                         [](const auto& info) { return kernelName(info.param); });

// Samples in the writer's own data format, on its full scale, at gain 1.0
// go to the writer from the caller's block itself; every other case goes
// through the work buffer, which limits a value beyond a narrower width.
struct HandOverCase {
  int reader_bits;
  WriterFormat writer;
  double gain;
  bool as_read;
};

class HandOverTest : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverTest, TheCallersBlockOnlyWhenNothingChanges) {
  const HandOverCase& c = GetParam();
  const std::vector<unsigned char> delivered = readerSamples(c.reader_bits, 64);
  int read_bits = 0;
  const std::vector<double> raw = readBlock(c.reader_bits, delivered, false, read_bits);
  MemoryPlugin output("output 1.3");
  output.samp_bit = c.writer.samp_bit;
  output.rec.head.plugin_flags = c.writer.flags;
  output.write_sample_bytes = zvSampleDataBytes(zvWriterSampleData(c.writer.samp_bit, c.writer.flags));
  const int count = static_cast<int>(raw.size());
  ASSERT_EQ(zvWritePluginSamplesWeighted(output.handle(), raw.data(), count, read_bits, c.gain),
            count);
  ASSERT_EQ(output.write_data.size(), 1u);
  EXPECT_EQ(output.write_data[0] == raw.data(), c.as_read);
  if (c.as_read) {
    EXPECT_TRUE(std::memcmp(output.written_bytes.data(), delivered.data(), delivered.size()) == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, HandOverTest,
    ::testing::Values(HandOverCase{16, {16, 0}, 1.0, true}, HandOverCase{32, {32, 0}, 1.0, true},
                      HandOverCase{64, {64, 0}, 1.0, true},
                      HandOverCase{33, {33, 0}, 1.0, true},  // doubles both ways
                      HandOverCase{16, {16, 0}, 0.5, false}, HandOverCase{16, {24, 0}, 1.0, false},
                      HandOverCase{24, {24, 0}, 1.0, false}, HandOverCase{8, {8, 0}, 1.0, false},
                      HandOverCase{33, {33, ZV_PLUGIN_FLOAT_DATA}, 1.0, false},
                      HandOverCase{64, {64, 0}, 0.5, false}));

// Both reads trace alike, the value of every 32-bit sample included.
TEST(ReadSamplesTest, TracesAsTheDoubleReadDoes) {
  for (int level : {80, 100}) {
    for (int samp_bit : {16, 24}) {
      SCOPED_TRACE(std::to_string(samp_bit) + " bits at level " + std::to_string(level));
      std::string traced[2];
      for (int raw = 0; raw < 2; ++raw) {
        MemoryPlugin input("input 1.3");
        input.samp_bit = samp_bit;
        if (samp_bit == 16) {
          input.deliver(std::vector<int16_t>{7, -9, 3});
        } else {
          input.deliver(std::vector<int32_t>{7, -9, 3});
        }
        double block[3];
        int bits = 0;
        TraceCapture traces(level);
        EXPECT_EQ(raw != 0 ? zvReadPluginSamples(input.handle(), block, 3, &bits)
                           : zvReadPluginDouble(input.handle(), block, 3),
                  3);
        traced[raw] = traces.text();
      }
      EXPECT_EQ(traced[1], traced[0]);
      EXPECT_EQ(traced[1].find("ldata[2] = 3\n") != std::string::npos,
                level == 100 && samp_bit == 24);
    }
  }
}

// The raw read fails where the double read does, and passes a plugin's
// read error back with the file's bits.
TEST(ReadSamplesTest, FailuresAndErrors) {
  double block[4] = {};
  int bits = 0;
  {
    MemoryPlugin output("output 1.3");
    EXPECT_EQ(zvReadPluginSamples(output.handle(), block, 4, &bits), -1);
  }
  MemoryPlugin input("input 1.3");
  input.samp_bit = 24;
  EXPECT_EQ(zvReadPluginSamples(nullptr, block, 4, &bits), -1);
  EXPECT_EQ(zvReadPluginSamples(input.handle(), block, 4, nullptr), -1);
  EXPECT_EQ(zvReadPluginSamples(input.handle(), nullptr, 4, &bits), -1);
  EXPECT_EQ(zvReadPluginSamples(input.handle(), block, -1, &bits), -1);
  input.deliver(std::vector<int32_t>(4, 7));
  input.delivered_sample_bytes = 4;
  input.read_result_set = true;
  input.read_result = -3;
  EXPECT_EQ(zvReadPluginSamples(input.handle(), block, 4, &bits), -3);
  EXPECT_EQ(bits, 24);
}

}  // namespace
