// Sample transfer and conversion: the boundaries of every bit width both
// ways, exact rounding half up, the blocks of a write and their failures,
// and the same through a real fixture plugin and its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/memoryplugin.h"
#include "pluginio/pluginio.h"
#include "pluginio/sampleconvert.h"
#include "tests/support/argv.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/pluginfixtures.h"
#include "zv/sampledata.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs check once with every set of conversion kernels this processor
// can run, then goes back to the best one.
template <typename Check>
void withEachKernelSet(Check check) {
  for (ConversionKernels kernels :
       {ConversionKernels::kBaseline, ConversionKernels::kAvx2, ConversionKernels::kAvx512}) {
    if (!useConversionKernels(kernels)) continue;
    SCOPED_TRACE(kernels == ConversionKernels::kBaseline ? "baseline kernels"
                 : kernels == ConversionKernels::kAvx2   ? "AVX2 kernels"
                                                         : "AVX-512 kernels");
    check();
  }
  useConversionKernels(ConversionKernels::kBest);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// A set is taken exactly when the processor reports that it runs it, and
// the best of them is what kBest picks from.
TEST(KernelSetTest, SetsAreThoseTheProcessorRuns) {
  __builtin_cpu_init();
  EXPECT_TRUE(useConversionKernels(ConversionKernels::kBaseline));
  EXPECT_EQ(useConversionKernels(ConversionKernels::kAvx2), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(useConversionKernels(ConversionKernels::kAvx512),
            __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
                __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0);
  EXPECT_TRUE(useConversionKernels(ConversionKernels::kBest));
}
#endif

// --- Reading ---

// One value as the plugin delivers it for a file of samp_bit, and the
// double the reader must make of it.
struct ReadCase {
  int samp_bit;
  double delivered;
  double expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits: " << c.delivered;
}

// The value stored in the data format of samp_bit, as the plugin stores it.
void deliver(MemoryPlugin& plugin, int samp_bit, const std::vector<double>& values) {
  switch (zvReaderSampleData(samp_bit)) {
    case ZV_SAMPLE_INT16: plugin.deliver(std::vector<int16_t>(values.begin(), values.end())); break;
    case ZV_SAMPLE_INT32: plugin.deliver(std::vector<int32_t>(values.begin(), values.end())); break;
    case ZV_SAMPLE_FLOAT:
    case ZV_SAMPLE_DOUBLE: plugin.deliver(values); break;
  }
}

class ReadBoundaryTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadBoundaryTest, WidensToTheFullScale) {
  const ReadCase& c = GetParam();
  withEachKernelSet([&] {
    MemoryPlugin plugin("input 1.3");
    plugin.samp_bit = c.samp_bit;
    deliver(plugin, c.samp_bit, {c.delivered});
    double data[4] = {9.0, 9.0, 9.0, 9.0};
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 4), 1);
    EXPECT_EQ(data[0], c.expected);
    EXPECT_EQ(plugin.read_lengths, std::vector<int>{4});
  });
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ReadBoundaryTest,
    ::testing::Values(ReadCase{16, 16384, 0.5}, ReadCase{16, -32768, -1.0},
                      ReadCase{16, 32767, 32767.0 / 32768.0}, ReadCase{16, 1, 1.0 / 32768.0},
                      ReadCase{16, 0, 0.0},
                      // 8 to 15 bits at their own scale, in a 16-bit container
                      ReadCase{8, 64, 0.5}, ReadCase{8, -128, -1.0}, ReadCase{12, 127, 127.0 / 128.0},
                      // 17 to 32 bits in 32-bit integers
                      ReadCase{24, 4194304, 0.5}, ReadCase{24, -8388608, -1.0},
                      ReadCase{24, 8388607, 8388607.0 / 8388608.0}, ReadCase{20, 16384, 0.5},
                      ReadCase{32, 1073741824, 0.5}, ReadCase{32, -2147483648.0, -1.0},
                      ReadCase{32, 2147483647, 2147483647.0 / 2147483648.0},
                      // floating point comes as doubles, unchanged and unclipped
                      ReadCase{33, 0.25, 0.25}, ReadCase{33, 3.0, 3.0}, ReadCase{64, -0.75, -0.75},
                      ReadCase{64, -7.5, -7.5}));

// Widening in place must not overwrite a sample before it is read, across
// the whole block and its chunks.
class ReadRampTest : public ::testing::TestWithParam<int> {};

TEST_P(ReadRampTest, EverySampleOfALongBlock) {
  const int samp_bit = GetParam();
  constexpr int kCount = 1003;  // not a multiple of any vector width
  std::vector<double> ramp(kCount);
  for (int i = 0; i < kCount; ++i) ramp[static_cast<std::size_t>(i)] = (i * 37) % 2000 - 1000;
  withEachKernelSet([&] {
    MemoryPlugin plugin("rw 1.1");
    plugin.samp_bit = samp_bit;
    deliver(plugin, samp_bit, ramp);
    std::vector<double> data(kCount + 1, 5.0);
    ASSERT_EQ(zvReadPluginDouble(plugin.handle(), data.data(), kCount), kCount);
    const double factor = zvGetDoubleNormalizeFactor(samp_bit);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(data[static_cast<std::size_t>(i)], ramp[static_cast<std::size_t>(i)] / factor)
          << "sample " << i;
    }
    EXPECT_EQ(data[kCount], 5.0);  // nothing past what was read
  });
}

INSTANTIATE_TEST_SUITE_P(Widths, ReadRampTest, ::testing::Values(16, 24, 32, 64));

TEST(ReadTest, ResultsAndFailures) {
  double data[8] = {};
  {
    MemoryPlugin plugin("input 1.3");
    plugin.deliver(std::vector<int16_t>{1, 2, 3});
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 0), 0);
    EXPECT_TRUE(plugin.read_lengths.empty());  // nothing asked of the plugin
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, -1), -1);
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), nullptr, 3), -1);
    EXPECT_EQ(zvReadPluginDouble(nullptr, data, 3), -1);
    plugin.read_result_set = true;
    plugin.read_result = -5;
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), -5);  // passed back unchanged
    plugin.read_result = 0;
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), 0);
    // A plugin claiming more than it was asked for gets no widening past
    // the caller's array.
    plugin.read_result = 1000;
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), 3);
    EXPECT_EQ(data[2], 3.0 / 32768.0);
  }
  {
    MemoryPlugin plugin("output 1.3");
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), -1);
  }
  {
    MemoryPlugin plugin("input 1.3");
    plugin.rec.input.read = nullptr;
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), -1);
  }
  {
    MemoryPlugin plugin("input 1.3");
    plugin.rec.get_samp_bit = nullptr;
    plugin.deliver(std::vector<int16_t>{1});
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), -1);
    EXPECT_TRUE(plugin.read_lengths.empty());  // before any sample moved
  }
  {
    MemoryPlugin plugin("input 1.3");
    plugin.host.num_instance = 1;  // no instance to be had
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 3), -1);
    plugin.host.num_instance = 0;
  }
}

TEST(ReadTest, TracesEach32BitValueOnlyWhenAsked) {
  MemoryPlugin plugin("input 1.3");
  plugin.samp_bit = 24;
  plugin.deliver(std::vector<int32_t>{7, -9});
  double data[2];
  {
    TraceCapture traces(80);
    EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 2), 2);
    EXPECT_EQ(traces.text().find("ldata"), std::string::npos);
    EXPECT_NE(traces.text().find(
                  "readPluginShift: prev_length = 0, shift_length = 0, length = 2, "
                  "double_flag = 1\n"),
              std::string::npos);
    EXPECT_NE(traces.text().find("readPluginShift: read_length = 2\n"
                                 "readPluginShift: offset_length = 0, read_length = 2\n"),
              std::string::npos);
  }
  TraceCapture traces(100);
  EXPECT_EQ(zvReadPluginDouble(plugin.handle(), data, 2), 2);
  EXPECT_NE(traces.text().find("readPluginShift: ldata[1] = -9\nreadPluginShift: ldata[0] = 7\n"),
            std::string::npos);
}

// --- Writing ---

// One value written with weight to a plugin of samp_bit (and flags), and
// what the plugin must receive, as a double.
struct WriteCase {
  int samp_bit;
  unsigned flags;
  double weight;
  double value;
  double expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits" << (c.flags != 0 ? " (float data)" : "") << ": " << c.value
      << " x " << c.weight;
}

// The value the plugin received, as a double.
double writtenAt(const MemoryPlugin& plugin, zvSampleData format, int i) {
  const auto at = static_cast<std::size_t>(i);
  switch (format) {
    case ZV_SAMPLE_INT16: return plugin.written<int16_t>().at(at);
    case ZV_SAMPLE_INT32: return plugin.written<int32_t>().at(at);
    case ZV_SAMPLE_FLOAT: return plugin.written<float>().at(at);
    case ZV_SAMPLE_DOUBLE: return plugin.written<double>().at(at);
  }
  return kNaN;
}

class WriteBoundaryTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBoundaryTest, ScalesClipsAndRoundsHalfUp) {
  const WriteCase& c = GetParam();
  withEachKernelSet([&] {
    MemoryPlugin plugin("output 1.3");
    plugin.samp_bit = c.samp_bit;
    plugin.rec.head.plugin_flags = c.flags;
    const zvSampleData format = zvWriterSampleData(c.samp_bit, c.flags);
    plugin.write_sample_bytes = zvSampleDataBytes(format);
    // Enough copies of the value to fill the vector lanes and the tail.
    const std::vector<double> data(19, c.value);
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 19, c.weight), 19);
    for (int i = 0; i < 19; ++i) {
      const double written = writtenAt(plugin, format, i);
      if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(written)) << written;
      } else {
        EXPECT_EQ(written, c.expected) << "sample " << i;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WriteBoundaryTest,
    ::testing::Values(
        // below 24 bits: 16-bit integers
        WriteCase{16, 0, 1.0, 0.5, 16384}, WriteCase{16, 0, 1.0, 1.0, 32767},
        WriteCase{16, 0, 1.0, -1.0, -32768}, WriteCase{16, 0, 2.0, 0.75, 32767},
        WriteCase{16, 0, 1.0, -3.0, -32768}, WriteCase{16, 0, 1.0, kNaN, 32767},
        WriteCase{16, 0, 1.0, 2.5 / 32768, 3}, WriteCase{16, 0, 1.0, -2.5 / 32768, -2},
        WriteCase{16, 0, 1.0, 0.5 / 32768, 1}, WriteCase{16, 0, 1.0, -0.5 / 32768, 0},
        WriteCase{16, 0, 1.0, 1.4999 / 32768, 1}, WriteCase{16, 0, 1.0, -1.5001 / 32768, -2},
        WriteCase{16, 0, 0.0, 0.9, 0},
        // 8 to 15 bits on their own scale, in the same container, limited
        // to its range: the width's limit is the writer's
        WriteCase{8, 0, 1.0, 1.0, 128}, WriteCase{8, 0, 1.0, -1.0, -128},
        WriteCase{8, 0, 1.0, -3.0, -384}, WriteCase{12, 0, 2.0, 0.75, 192},
        WriteCase{8, 0, 1.0, 300.0, 32767}, WriteCase{15, 0, 1.0, -300.0, -32768},
        WriteCase{8, 0, 1.0, kNaN, 32767},
        WriteCase{8, 0, 1.0, 0.5, 64}, WriteCase{4, 0, 1.0, 0.75, 1},
        // 24 to 31 bits: 32-bit integers at 24-bit scale
        WriteCase{24, 0, 1.0, 1.0, 8388607}, WriteCase{24, 0, 1.0, -1.0, -8388608},
        WriteCase{24, 0, 1.0, 0.5, 4194304}, WriteCase{24, 0, 1.0, 2.5 / 8388608, 3},
        WriteCase{24, 0, 1.0, kNaN, 8388607}, WriteCase{28, 0, 1.0, -9.0, -8388608},
        // 32 bits: the whole 32-bit range
        WriteCase{32, 0, 1.0, 1.0, 2147483647}, WriteCase{32, 0, 1.0, -1.0, -2147483648.0},
        WriteCase{32, 0, 1.0, 0.5, 1073741824}, WriteCase{32, 0, 1.0, 3.0, 2147483647},
        WriteCase{32, 0, 1.0, kNaN, 2147483647}, WriteCase{32, 0, 1.0, -1.5 / 2147483648.0, -1},
        // 33 bits: floats with ZV_PLUGIN_FLOAT_DATA, else doubles as for
        // 64; floating point keeps what lies beyond full scale
        WriteCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, 0.5, 0.5},
        WriteCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, 3.0, 3.0},
        WriteCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, -3.0, -3.0},
        WriteCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, kNaN, kNaN},
        WriteCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, 0.1, static_cast<double>(0.1f)},
        WriteCase{33, 0, 1.0, 3.0, 3.0}, WriteCase{33, 0, 0.5, 3.0, 1.5},
        // 34 to 63 bits: floats
        WriteCase{40, 0, 1.0, 0.25, 0.25}, WriteCase{40, 0, 1.0, 2.0, 2.0},
        // 64 bits: weight 1.0 copies unchanged, any other weight scales
        WriteCase{64, 0, 1.0, 3.0, 3.0}, WriteCase{64, 0, 1.0, kNaN, kNaN},
        WriteCase{64, 0, 0.5, 3.0, 1.5}, WriteCase{64, 0, 0.5, -3.0, -1.5},
        WriteCase{64, 0, 0.5, 1.0, 0.5}, WriteCase{64, 0, 0.5, kNaN, kNaN}));

// --- Clipping is counted ---

// One value written with weight to a plugin of samp_bit (and flags), and
// whether the limit changes it: rounding beyond the range does, rounding
// onto its end does not.
struct ClipCase {
  int samp_bit;
  unsigned flags;
  double weight;
  double value;
  bool clipped;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits: " << c.value << " x " << c.weight;
}

class ClipCountTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipCountTest, CountsWhatTheLimitChangesWithItsPeak) {
  const ClipCase& c = GetParam();
  withEachKernelSet([&] {
    MemoryPlugin plugin("output 1.3");
    plugin.samp_bit = c.samp_bit;
    plugin.rec.head.plugin_flags = c.flags;
    plugin.write_sample_bytes = zvSampleDataBytes(zvWriterSampleData(c.samp_bit, c.flags));
    // Enough copies of the value to fill the vector lanes and the tail.
    const std::vector<double> data(19, c.value);
    ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 19, c.weight), 19);
    double peak = -1.0;
    EXPECT_EQ(zvTakePluginClipCount(plugin.handle(), &peak), c.clipped ? 19 : 0);
    EXPECT_EQ(peak, c.clipped ? std::fabs(c.value * c.weight) : 0.0);
  });
}

constexpr double k16 = 32768.0;
constexpr double k8 = 128.0;
constexpr double k24 = 8388608.0;
constexpr double k32 = 2147483648.0;

INSTANTIATE_TEST_SUITE_P(
    Widths, ClipCountTest,
    ::testing::Values(
        ClipCase{16, 0, 1.0, 32767.5 / k16, true},
        ClipCase{16, 0, 1.0, std::nextafter(32767.5, 0.0) / k16, false},
        ClipCase{16, 0, 1.0, 1.0, true}, ClipCase{16, 0, 1.0, -1.0, false},
        ClipCase{16, 0, 1.0, -32768.5 / k16, false},
        ClipCase{16, 0, 1.0, std::nextafter(-32768.5, -1e9) / k16, true},
        ClipCase{16, 0, 2.0, 0.75, true}, ClipCase{16, 0, 0.5, 1.5, false},
        ClipCase{16, 0, 1.0, kNaN, false}, ClipCase{20, 0, 1.0, -3.0, true},
        ClipCase{8, 0, 1.0, 127.5 / k8, true},
        ClipCase{8, 0, 1.0, std::nextafter(127.5, 0.0) / k8, false},
        ClipCase{8, 0, 1.0, -1.0, false}, ClipCase{8, 0, 1.0, -128.75 / k8, true},
        ClipCase{8, 0, 1.0, 1.0, true}, ClipCase{12, 0, 2.0, -1.0, true},
        ClipCase{8, 0, 1.0, 300.0, true}, ClipCase{8, 0, 1.0, kNaN, false},
        ClipCase{24, 0, 1.0, 8388607.5 / k24, true},
        ClipCase{24, 0, 1.0, std::nextafter(8388607.5, 0.0) / k24, false},
        ClipCase{24, 0, 1.0, -1.0, false}, ClipCase{28, 0, 1.0, -9.0, true},
        ClipCase{32, 0, 1.0, 1.0, true}, ClipCase{32, 0, 1.0, 2147483647.0 / k32, false},
        ClipCase{32, 0, 1.0, -1.0, false}, ClipCase{32, 0, 1.0, -3.0, true},
        ClipCase{33, ZV_PLUGIN_FLOAT_DATA, 1.0, 3.0, false}, ClipCase{33, 0, 4.0, -3.0, false},
        ClipCase{40, 0, 1.0, 2.0, false}, ClipCase{64, 0, 1.0, 3.0, false}));

// Counts add up over writes until taken, and the peak is the largest.
TEST(ClipTotalsTest, AddUpUntilTakenAndPeakAtTheLargest) {
  MemoryPlugin plugin("output 1.3");
  plugin.samp_bit = 16;
  plugin.write_sample_bytes = 2;
  zvTakePluginClipCount(plugin.handle(), nullptr);
  const std::vector<double> block = {0.5, 1.25, -0.25, -2.0, 0.0};
  const std::vector<double> quiet = {0.5, -0.5, 0.99};
  for (const auto* data : {&block, &quiet, &block}) {
    ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data->data(),
                                          static_cast<int>(data->size()), 1.0),
              static_cast<int>(data->size()));
  }
  double peak = 0.0;
  EXPECT_EQ(zvTakePluginClipCount(plugin.handle(), &peak), 4);
  EXPECT_EQ(peak, 2.0);
  EXPECT_EQ(zvTakePluginClipCount(plugin.handle(), &peak), 0);
  EXPECT_EQ(peak, 0.0);
  EXPECT_EQ(zvTakePluginClipCount(nullptr, &peak), 0);
  // NaN and -1.0 end on a limit without being clipped: nothing counted.
  const std::vector<double> on_limits = {kNaN, 0.5, -1.0};
  ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), on_limits.data(), 3, 1.0), 3);
  EXPECT_EQ(zvTakePluginClipCount(plugin.handle(), &peak), 0);
  EXPECT_EQ(peak, 0.0);
}

// --- Floating point keeps its headroom ---

// Values of a float32 or float64 file: beyond full scale, at it, the
// float's smallest normal step below 1.0 and its smallest denormal.
struct HeadroomInput {
  const char* name;
  int samp_bit;
  std::vector<double> values;
};

const HeadroomInput kHeadroomInputs[] = {
    {"float32", 33,
     {1.5, -1.5, 1.0, -1.0, std::ldexp(1.0, -24), -std::ldexp(1.0, -24),
      static_cast<double>(std::numeric_limits<float>::denorm_min())}},
    {"float64", 64,
     {1.5, -1.5, 1.0, -1.0, std::ldexp(1.0, -24), -std::ldexp(1.0, -24),
      std::numeric_limits<double>::denorm_min()}},
};

// An output and what it must receive for value times gain.
struct HeadroomOutput {
  const char* name;
  int samp_bit;
  double (*expected)(double value, double gain);
};

// The exact product, rounded once to the output's precision; long double
// holds every product of these values exactly.
double asFloat(double value, double gain) {
  return static_cast<float>(static_cast<long double>(value) * gain);
}
double asDouble(double value, double gain) {
  return static_cast<double>(static_cast<long double>(value) * gain);
}
double as16Bits(double value, double gain) {
  return std::clamp(std::floor(value * gain * 32768.0 + 0.5), -32768.0, 32767.0);
}

const HeadroomOutput kHeadroomOutputs[] = {
    {"float32", 33, asFloat}, {"float64", 64, asDouble}, {"16-bit", 16, as16Bits}};

// The samples an input plugin of samp_bit hands over for values.
std::vector<double> readThroughHost(int samp_bit, const std::vector<double>& values) {
  MemoryPlugin input("input 1.3");
  input.samp_bit = samp_bit;
  input.deliver(values);
  input.delivered_sample_bytes = zvSampleDataBytes(zvReaderSampleData(samp_bit));
  std::vector<double> read(values.size());
  EXPECT_EQ(zvReadPluginDouble(input.handle(), read.data(), static_cast<int>(read.size())),
            static_cast<int>(read.size()));
  return read;
}

TEST(HeadroomTest, FloatOutputsKeepEveryValueTimesTheGainIntegersClip) {
  for (const HeadroomInput& in : kHeadroomInputs) {
    const std::vector<double> samples = readThroughHost(in.samp_bit, in.values);
    for (const HeadroomOutput& out : kHeadroomOutputs) {
      for (double gain : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(std::string(in.name) + " into " + out.name + " at gain " + std::to_string(gain));
        withEachKernelSet([&] {
          MemoryPlugin output("output 1.3");
          output.samp_bit = out.samp_bit;
          output.rec.head.plugin_flags = ZV_PLUGIN_FLOAT_DATA;
          const zvSampleData format = zvWriterSampleData(out.samp_bit, ZV_PLUGIN_FLOAT_DATA);
          output.write_sample_bytes = zvSampleDataBytes(format);
          const int count = static_cast<int>(samples.size());
          ASSERT_EQ(zvWritePluginDoubleWeighted(output.handle(), samples.data(), count, gain),
                    count);
          for (int i = 0; i < count; ++i) {
            EXPECT_EQ(writtenAt(output, format, i), out.expected(in.values[i], gain))
                << "value " << in.values[i];
          }
        });
      }
    }
  }
}

// --- 8 to 15 bits: 1.0 is 128, and the width's limit is the writer's ---

// The three roads a reader's samples take to a writer.
enum class Road { kDoubles, kSamples, kDithered };

// Samples as a reader of reader_bits delivers them, written at gain to a
// writer of writer_bits, which must receive expected in int16_t; clipped
// of them lie past the writer's own full scale, the largest at peak.
struct EightBitScaleCase {
  const char* name;
  int reader_bits;
  std::vector<double> delivered;
  double gain;
  int writer_bits;
  std::vector<int16_t> expected;
  int clipped;
  double peak;
};

void PrintTo(const EightBitScaleCase& c, std::ostream* os) { *os << c.name; }

// Copies of values enough to fill the vector lanes and leave a tail.
constexpr int kCopies = 9;

template <typename Value>
std::vector<Value> repeated(const std::vector<Value>& values) {
  std::vector<Value> all;
  for (int i = 0; i < kCopies; ++i) all.insert(all.end(), values.begin(), values.end());
  return all;
}

// The values in the data format a reader of samp_bit delivers, as bytes.
std::vector<unsigned char> inReaderFormat(int samp_bit, const std::vector<double>& values) {
  MemoryPlugin holder("input 1.3");
  deliver(holder, samp_bit, values);
  return holder.delivered;
}

// What the host reads of a reader of samp_bit that delivers raw.
std::vector<double> readAsDoubles(int samp_bit, const std::vector<unsigned char>& raw, int count) {
  MemoryPlugin input("input 1.3");
  input.samp_bit = samp_bit;
  input.delivered = raw;
  input.delivered_sample_bytes = zvSampleDataBytes(zvReaderSampleData(samp_bit));
  std::vector<double> read(static_cast<std::size_t>(count));
  EXPECT_EQ(zvReadPluginDouble(input.handle(), read.data(), count), count);
  return read;
}

// Writes the case's samples to a new writer by road; what it received.
std::vector<int16_t> writeByRoad(const EightBitScaleCase& c, Road road, int64_t& clipped,
                                 double& peak) {
  const std::vector<double> values = repeated(c.delivered);
  const int count = static_cast<int>(values.size());
  const std::vector<unsigned char> raw = inReaderFormat(c.reader_bits, values);
  // Read before the writer exists: one memory plugin makes instances at a time.
  const std::vector<double> doubles = readAsDoubles(c.reader_bits, raw, count);
  // Silent noise on the scale of a power of two: power-of-two gains take
  // the conversion in integers, the others the one in doubles.
  const std::vector<int32_t> noise(values.size(), 0);
  MemoryPlugin output("output 1.3");
  output.samp_bit = c.writer_bits;
  int written = 0;
  switch (road) {
    case Road::kDoubles:
      written = zvWritePluginDoubleWeighted(output.handle(), doubles.data(), count, c.gain);
      break;
    case Road::kSamples:
      written = zvWritePluginSamplesWeighted(output.handle(), raw.data(), count, c.reader_bits,
                                             c.gain);
      break;
    case Road::kDithered:
      written = zvWritePluginSamplesDithered(output.handle(), raw.data(), count, c.reader_bits,
                                             c.gain, noise.data(), 0x1p-20);
      break;
  }
  EXPECT_EQ(written, count);
  clipped = zvTakePluginClipCount(output.handle(), &peak);
  return output.written<int16_t>();
}

class EightBitScaleTest : public ::testing::TestWithParam<EightBitScaleCase> {};

TEST_P(EightBitScaleTest, WriterGetsItsOwnScaleUnlimitedAndTheClipsAreCounted) {
  const EightBitScaleCase& c = GetParam();
  for (Road road : {Road::kDoubles, Road::kSamples, Road::kDithered}) {
    SCOPED_TRACE(road == Road::kDoubles   ? "read as doubles"
                 : road == Road::kSamples ? "written as read"
                                          : "dithered");
    withEachKernelSet([&] {
      int64_t clipped = -1;
      double peak = -1.0;
      EXPECT_EQ(writeByRoad(c, road, clipped, peak), repeated(c.expected));
      EXPECT_EQ(clipped, int64_t{c.clipped} * kCopies);
      EXPECT_EQ(peak, c.peak);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, EightBitScaleTest,
    ::testing::Values(
        EightBitScaleCase{"EightBitsAsRead", 8, {-128, 127, 64, -1}, 1.0, 8,
                          {-128, 127, 64, -1}, 0, 0.0},
        EightBitScaleCase{"MinusOneTurnedOverIsOne", 8, {-128, 127}, -1.0, 8, {128, -127}, 1, 1.0},
        EightBitScaleCase{"TwelveBitsAtGainTwo", 12, {64, -128, 127, 1}, 2.0, 12,
                          {128, -256, 254, 2}, 3, 2.0},
        EightBitScaleCase{"SixteenBitsHalvedEightTimes", 16, {32767, -32768, 16384, 128}, 1.0, 8,
                          {128, -128, 64, 1}, 1, 1.0},
        EightBitScaleCase{"SixteenBitsDoubled", 16, {-32768, 32767, 8192}, 2.0, 8,
                          {-256, 256, 64}, 2, 2.0},
        EightBitScaleCase{"TwentyFourBitsAtGainOneAndAHalf", 24, {8388607, -8388608, 4194304},
                          1.5, 8, {192, -192, 96}, 2, 1.5},
        EightBitScaleCase{"FloatsPastTheContainer", 33, {1.0, -1.0, 300.0, -300.0, 0.5}, 1.0, 8,
                          {128, -128, 32767, -32768, 64}, 3, 300.0},
        EightBitScaleCase{"ReaderValuesPastTheWidth", 8, {200, -300, 5}, 1.0, 8, {200, -300, 5}, 2,
                          300.0 / 128},
        EightBitScaleCase{"FifteenBitsHalved", 15, {127, -128, 3}, 0.5, 15, {64, -64, 2}, 0, 0.0}),
    [](const ::testing::TestParamInfo<EightBitScaleCase>& info) {
      return std::string(info.param.name);
    });

void checkRounding(const std::vector<double>& values) {
  for (int samp_bit : {16, 24, 32}) {
    const double low = samp_bit == 16 ? -32768.0 : samp_bit == 24 ? -8388608.0 : -2147483648.0;
    const double high = -low - 1.0;
    std::vector<int32_t> out32(values.size());
    std::vector<int16_t> out16(values.size());
    void* out = samp_bit == 16 ? static_cast<void*>(out16.data()) : out32.data();
    ASSERT_EQ(zvDoubleToSampleData(values.data(), static_cast<int>(values.size()), out, samp_bit,
                                   1.0),
              static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The upper limit first, so NaN ends there.
      const double clipped = std::isnan(values[i]) ? high : std::fmax(std::fmin(values[i], high), low);
      const double expected = std::floor(clipped + 0.5);
      const double got = samp_bit == 16 ? out16[i] : out32[i];
      ASSERT_EQ(got, expected) << samp_bit << " bits, value " << values[i];
    }
  }
}

// Rounding is exactly floor(v + 0.5) of the scaled value, in every lane of
// the vectorised loops: compared with the formula itself over values that
// sit on and beside every half.
TEST(RoundingTest, ExactlyFloorOfValuePlusHalf) {
  std::vector<double> values = {0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 1.5, -1.5,
                                32766.5, -32767.5, 8388606.5, -8388607.5, 2147483646.5,
                                -2147483647.5, 1e300, -1e300, kNaN};
  for (int i = -3000; i <= 3000; ++i) {
    for (double scale : {1.0, 715.0, 2800000.0}) {
      const double half = i * scale + 0.5;
      values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e12),
                                   std::nextafter(half, -1e12)});
    }
  }
  withEachKernelSet([&] { checkRounding(values); });
}

TEST(ConvertTest, NothingToConvert) {
  const double source[1] = {0.5};
  int16_t output[1] = {7};
  EXPECT_EQ(zvDoubleToSampleData(nullptr, 1, output, 16, 1.0), 0);
  EXPECT_EQ(zvDoubleToSampleData(source, 1, nullptr, 16, 1.0), 0);
  EXPECT_EQ(zvDoubleToSampleData(source, 0, output, 16, 1.0), 0);
  EXPECT_EQ(zvDoubleToSampleData(source, -2, output, 16, 1.0), 0);
  EXPECT_EQ(output[0], 7);
}

struct FactorCase {
  int samp_bit;
  double factor;
};

class FactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FactorTest, FullScaleOfTheWidth) {
  EXPECT_EQ(zvGetDoubleNormalizeFactor(GetParam().samp_bit), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, FactorTest,
    ::testing::Values(FactorCase{-1, 1.0}, FactorCase{4, 1.0}, FactorCase{7, 1.0},
                      FactorCase{8, 128.0}, FactorCase{12, 128.0}, FactorCase{15, 128.0},
                      FactorCase{16, 32768.0}, FactorCase{20, 32768.0}, FactorCase{23, 32768.0},
                      FactorCase{24, 8388608.0}, FactorCase{31, 8388608.0},
                      FactorCase{32, 2147483648.0}, FactorCase{33, 1.0}, FactorCase{64, 1.0}));

TEST(FactorTraceTest, Traced) {
  TraceCapture traces(50);
  zvGetDoubleNormalizeFactor(16);
  EXPECT_EQ(traces.text(), "zvGetDoubleNormalizeFactor: factor = 32768.000000\n");
}

// The blocks a write is cut into: as many whole frames of the plugin's
// channel count as the 8192-byte work buffer holds at the bytes per
// sample.
struct BlockCase {
  int samp_bit;
  unsigned flags;
  int num_channel;
  int length;
  std::vector<int> blocks;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.length << " samples of " << c.samp_bit << " bits, " << c.num_channel << " channels";
}

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, WritesInWorkBufferSizedBlocks) {
  const BlockCase& c = GetParam();
  MemoryPlugin plugin("rw 1.1");
  plugin.samp_bit = c.samp_bit;
  plugin.num_channel = c.num_channel;
  plugin.rec.head.plugin_flags = c.flags;
  plugin.write_sample_bytes = zvSampleDataBytes(zvWriterSampleData(c.samp_bit, c.flags));
  std::vector<double> data(static_cast<std::size_t>(c.length));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = (static_cast<double>(i % 200) - 100) / 128;
  const std::vector<double> before = data;
  EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), c.length, 1.0), c.length);
  EXPECT_EQ(plugin.write_lengths, c.blocks);
  EXPECT_EQ(plugin.host.buffer_size, 8192);
  EXPECT_EQ(data, before);  // the caller's samples are left alone
  // Every sample arrived, in order, across the blocks.
  if (zvWriterSampleData(c.samp_bit, c.flags) == ZV_SAMPLE_INT16) {
    const double factor = c.samp_bit < 16 ? 128.0 : 32768.0;
    const std::vector<int16_t> written = plugin.written<int16_t>();
    ASSERT_EQ(written.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      ASSERT_EQ(written[i], static_cast<int16_t>(std::floor(data[i] * factor + 0.5))) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockTest,
    ::testing::Values(BlockCase{16, 0, 1, 10000, {4096, 4096, 1808}},
                      BlockCase{16, 0, 1, 4096, {4096}}, BlockCase{8, 0, 1, 3, {3}},
                      BlockCase{24, 0, 1, 5000, {2048, 2048, 904}},
                      BlockCase{32, 0, 1, 2049, {2048, 1}},
                      BlockCase{33, ZV_PLUGIN_FLOAT_DATA, 1, 4097, {2048, 2048, 1}},
                      BlockCase{33, 0, 1, 2000, {1024, 976}},
                      BlockCase{64, 0, 1, 1025, {1024, 1}},
                      // Channel counts that do not divide the buffer's
                      // samples: each block ends on a frame.
                      BlockCase{16, 0, 2, 10000, {4096, 4096, 1808}},
                      BlockCase{8, 0, 3, 9999, {4095, 4095, 1809}},
                      BlockCase{16, 0, 3, 10000, {4095, 4095, 1810}},
                      BlockCase{24, 0, 5, 10000, {2045, 2045, 2045, 2045, 1820}},
                      BlockCase{32, 0, 6, 6000, {2046, 2046, 1908}},
                      BlockCase{33, ZV_PLUGIN_FLOAT_DATA, 5, 5000, {2045, 2045, 910}},
                      BlockCase{64, 0, 6, 3000, {1020, 1020, 960}},
                      BlockCase{64, 0, 3, 3000, {1023, 1023, 954}}));

TEST(WriteTest, FailingBlockEndsTheWrite) {
  std::vector<double> data(10000, 0.25);
  {
    MemoryPlugin plugin("output 1.3");
    plugin.write_results = {-3};
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 10000, 1.0), -3);
    EXPECT_EQ(plugin.write_lengths, std::vector<int>{4096});
  }
  {
    MemoryPlugin plugin("output 1.3");
    plugin.write_results = {4096, 0};
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 10000, 1.0), 4096);
    EXPECT_EQ(plugin.write_lengths, (std::vector<int>{4096, 4096}));
  }
  {
    // Short writes advance by the whole block and add up what was taken.
    MemoryPlugin plugin("output 1.3");
    plugin.write_results = {100, 200, 300};
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 10000, 1.0), 600);
    EXPECT_EQ(plugin.write_lengths, (std::vector<int>{4096, 4096, 1808}));
  }
}

TEST(WriteTest, FailuresBeforeAnySampleMoves) {
  const double data[2] = {0.1, 0.2};
  EXPECT_EQ(zvWritePluginDoubleWeighted(nullptr, data, 2, 1.0), -1);
  {
    MemoryPlugin plugin("output 1.3");
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 0, 1.0), 0);
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, -1, 1.0), 0);
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), nullptr, 2, 1.0), -1);
    EXPECT_EQ(plugin.host.buffer, nullptr);
  }
  {
    MemoryPlugin plugin("output 1.2");
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 2, 1.0), -1);
  }
  {
    MemoryPlugin plugin("output 1.3");
    plugin.rec.get_samp_bit = nullptr;
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 2, 1.0), -1);
  }
  {
    MemoryPlugin plugin("output 1.3");
    plugin.samp_bit_result = ZV_FALSE;
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 2, 1.0), -1);
    EXPECT_TRUE(plugin.write_lengths.empty());
  }
  {
    MemoryPlugin plugin("output 1.3");
    plugin.host.num_instance = 1;
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 2, 1.0), -1);
    plugin.host.num_instance = 0;
  }
  {
    // An input plugin passes the check but has nothing to write with.
    MemoryPlugin plugin("input 1.3");
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 2, 1.0), -1);
  }
}

TEST(WriteTest, WorkBufferIsSharedAndReusedWithoutGrowing) {
  MemoryPlugin plugin("output 1.3");
  const std::vector<double> data(5000, -0.5);
  ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 5000, 1.0), 5000);
  void* buffer = plugin.host.buffer;
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 5000, 1.0), 5000);
  EXPECT_EQ(plugin.host.buffer, buffer);
  EXPECT_EQ(plugin.host.buffer_size, 8192);
}

// A buffer an earlier caller made smaller than one frame grows to one
// frame, instead of looping on empty blocks or splitting the frame.
TEST(WriteTest, BufferTooSmallForOneFrameGrowsToIt) {
  const struct {
    int num_channel;
    int buffer_bytes;
    std::vector<int> blocks;
  } cases[] = {{1, 4, {1, 1, 1, 1, 1, 1}}, {3, 4, {3, 3}}, {3, 30, {3, 3}}, {6, 8, {6}}};
  const std::vector<double> data = {0.5, 3.0, -0.25, 0.125, -1.0, 0.75};
  for (const auto& c : cases) {
    MemoryPlugin plugin("output 1.3");
    plugin.samp_bit = 64;
    plugin.num_channel = c.num_channel;
    plugin.write_sample_bytes = 8;
    ASSERT_TRUE(zvAllocPluginBuffer(plugin.handle(), c.buffer_bytes));
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 6, 1.0), 6);
    EXPECT_EQ(plugin.write_lengths, c.blocks) << c.num_channel << " channels";
    EXPECT_EQ(plugin.written<double>(), data) << c.num_channel << " channels";
    EXPECT_GE(plugin.host.buffer_size, 8 * c.num_channel);
  }
}

// A writer that cannot tell its channel count, or tells none, is written
// a sample at a time as far as frames go.
TEST(WriteTest, UnknownChannelCountCountsAsOne) {
  const std::vector<double> data(5000, 0.5);
  for (const int num_channel : {0, -3}) {
    MemoryPlugin plugin("output 1.3");
    plugin.num_channel = num_channel;
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 5000, 1.0), 5000);
    EXPECT_EQ(plugin.write_lengths, (std::vector<int>{4096, 904})) << num_channel;
  }
  MemoryPlugin plugin("output 1.3");
  plugin.rec.get_num_channel = nullptr;
  EXPECT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data.data(), 5000, 1.0), 5000);
  EXPECT_EQ(plugin.write_lengths, (std::vector<int>{4096, 904}));
}

TEST(WriteTest, TracesTheConversionSettings) {
  MemoryPlugin plugin("output 1.3");
  const double data[1] = {0.5};
  TraceCapture traces(100);
  ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), data, 1, 0.5), 1);
  const std::string text = traces.text();
  for (const char* line : {"writePluginDoubleWeighted: plugin->host->buffer_size = 0\n",
                           "writePluginDoubleWeighted: weight = 0.500000, samp_bit = 16\n",
                           "writePluginDoubleWeighted: factor = 32768.000000, weight = 16384.000000\n",
                           "writePluginDoubleWeighted: offset = 0, length = 1, buffer_length = 1\n",
                           "writePluginDoubleWeighted: total_write = 1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

// --- Read errors ---

// Why a read failed, from the plugin; nothing from a plugin that cannot
// say, and nothing from a handle that is no I/O plugin.
TEST(ErrorTextTest, TheReadersOwnTextOrNone) {
  {
    MemoryPlugin plugin("input 1.3");
    EXPECT_EQ(zvGetPluginErrorText(plugin.handle()), nullptr);
    plugin.error_text = "lost sync";
    EXPECT_STREQ(zvGetPluginErrorText(plugin.handle()), "lost sync");
  }
  {
    MemoryPlugin plugin("rw 1.1");
    plugin.error_text = "disk gone";
    EXPECT_STREQ(zvGetPluginErrorText(plugin.handle()), "disk gone");
  }
  {
    MemoryPlugin plugin("input 1.3");
    plugin.error_text = "never asked";
    plugin.rec.get_error_text = nullptr;  // a plugin built before the entry
    EXPECT_EQ(zvGetPluginErrorText(plugin.handle()), nullptr);
  }
  {
    MemoryPlugin plugin("input 1.2");
    plugin.error_text = "never asked";
    EXPECT_EQ(zvGetPluginErrorText(plugin.handle()), nullptr);
  }
  {
    MemoryPlugin plugin("input 1.3");
    plugin.error_text = "never asked";
    plugin.host.num_instance = 1;  // no instance to be had
    EXPECT_EQ(zvGetPluginErrorText(plugin.handle()), nullptr);
    plugin.host.num_instance = 0;
  }
  EXPECT_EQ(zvGetPluginErrorText(nullptr), nullptr);
}

// --- Through a fixture plugin and its file ---

class FixtureTransferTest : public PluginHostTest {
 protected:
  zvPlugin* openFixture(const std::string& fixture, const std::string& path, const char* mode,
                        zvWaveInfo* info, std::vector<const char*> args = {}) {
    const ArgVector argv(args.begin(), args.end());
    int error = 0;
    zvPlugin* plugin =
        zvOpenFilePlugin(fixturePath(fixture).c_str(), path.c_str(), mode, 0, info, nullptr,
                         argv.argc(), args.empty() ? nullptr : argv.argv(), &error);
    EXPECT_EQ(error, 1);
    return plugin;
  }
};

TEST_F(FixtureTransferTest, WrittenFileReadsBackTheSameSamples) {
  const std::string path = (temp_ / "round.zvf").string();
  std::vector<double> samples(10000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<double>(static_cast<int>(i % 65536) - 32768) / 32768.0;
  }
  zvWaveInfo info;
  zvInitWaveInfo(&info);
  info.num_channel = 2;
  info.samp_freq = 44100.0;
  zvPlugin* writer = openFixture("io_output", path, "w", &info);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(zvWritePluginDoubleWeighted(writer, samples.data(), 10000, 1.0), 10000);
  EXPECT_TRUE(zvCloseFilePlugin(writer));
  std::vector<std::string> writes;
  for (const std::string& line : logLines()) {
    if (line.starts_with("write ")) writes.push_back(line);
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"write io_output 4096", "write io_output 4096",
                                              "write io_output 1808"}));

  zvWaveInfo read_info;
  zvInitWaveInfo(&read_info);
  read_info.samp_bit = read_info.num_channel = 0;
  read_info.samp_freq = 0.0;
  zvPlugin* reader = openFixture("io_input", path, "r", &read_info);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(read_info.length, 5000);
  EXPECT_EQ(read_info.num_channel, 2);
  std::vector<double> back(10000);
  int total = 0;
  for (int n; (n = zvReadPluginDouble(reader, back.data() + total, 3000 < 10000 - total ? 3000 : 10000 - total)) > 0;) {
    total += n;
  }
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(back, samples);
  EXPECT_EQ(zvGetPluginCurrentPosition(reader), 5000);
  EXPECT_EQ(zvSeekPlugin(reader, 4999), ZV_TRUE);
  double last[2];
  EXPECT_EQ(zvReadPluginDouble(reader, last, 2), 2);
  EXPECT_EQ(last[1], samples[9999]);
  EXPECT_TRUE(zvCloseFilePlugin(reader));
}

TEST_F(FixtureTransferTest, PluginOptionsMakeTheSecondBlockFail) {
  const std::string path = (temp_ / "fail.zvf").string();
  zvWaveInfo info;
  zvInitWaveInfo(&info);
  zvPlugin* writer = openFixture("io_output", path, "w", &info,
                                 {"wavry", "-iofixture-fail-block", "1", "-iofixture-fail-result",
                                  "-4"});
  ASSERT_NE(writer, nullptr);
  const std::vector<double> samples(10000, 0.5);
  EXPECT_EQ(zvWritePluginDoubleWeighted(writer, samples.data(), 10000, 1.0), 4096);
  EXPECT_TRUE(zvCloseFilePlugin(writer));
}

TEST_F(FixtureTransferTest, FloatWriterReceivesFloats) {
  const std::string path = (temp_ / "float.zvf").string();
  zvWaveInfo info;
  zvInitWaveInfo(&info);
  info.samp_bit = 33;
  zvPlugin* writer = openFixture("io_float", path, "w", &info);
  ASSERT_NE(writer, nullptr);
  const double samples[3] = {0.5, 2.0, -0.25};
  EXPECT_EQ(zvWritePluginDoubleWeighted(writer, samples, 3, 1.0), 3);
  EXPECT_TRUE(zvCloseFilePlugin(writer));
  const std::string contents = fsfixtures::readFile(path);
  const std::string header = "zvf 33 1 8000\n";
  ASSERT_EQ(contents.size(), header.size() + 3 * sizeof(float));
  float floats[3];
  std::memcpy(floats, contents.data() + header.size(), sizeof floats);
  EXPECT_EQ(floats[0], 0.5f);
  EXPECT_EQ(floats[1], 2.0f);  // beyond full scale, and kept
  EXPECT_EQ(floats[2], -0.25f);
}

}  // namespace
