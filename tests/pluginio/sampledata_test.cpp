// The width-to-container rule of <zv/sampledata.h>, and the host moving
// samples in exactly the containers it names, for every width both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/memoryplugin.h"
#include "pluginio/pluginio.h"
#include "zv/sampledata.h"

namespace {

// A plugin may pick its types at compile time.
static_assert(zvReaderSampleData(24) == ZV_SAMPLE_INT32);
static_assert(zvWriterSampleData(ZV_SAMP_BIT_FLOAT, ZV_PLUGIN_FLOAT_DATA) == ZV_SAMPLE_FLOAT);
static_assert(zvSampleDataBytes(ZV_SAMPLE_DOUBLE) == 8);

// The containers of a run of widths: a reader's, and a writer's without
// and with ZV_PLUGIN_FLOAT_DATA.
struct WidthsCase {
  int low;
  int high;
  zvSampleData reader;
  zvSampleData writer;
  zvSampleData float_writer;
};

constexpr WidthsCase kRule[] = {
    {1, 16, ZV_SAMPLE_INT16, ZV_SAMPLE_INT16, ZV_SAMPLE_INT16},
    {17, 23, ZV_SAMPLE_INT32, ZV_SAMPLE_INT16, ZV_SAMPLE_INT16},
    {24, 32, ZV_SAMPLE_INT32, ZV_SAMPLE_INT32, ZV_SAMPLE_INT32},
    {33, 33, ZV_SAMPLE_DOUBLE, ZV_SAMPLE_DOUBLE, ZV_SAMPLE_FLOAT},
    {34, 63, ZV_SAMPLE_DOUBLE, ZV_SAMPLE_FLOAT, ZV_SAMPLE_FLOAT},
    {64, 70, ZV_SAMPLE_DOUBLE, ZV_SAMPLE_DOUBLE, ZV_SAMPLE_DOUBLE},
};

TEST(SampleDataTest, ContainerOfEveryWidth) {
  for (const WidthsCase& c : kRule) {
    for (int samp_bit = c.low; samp_bit <= c.high; ++samp_bit) {
      EXPECT_EQ(zvReaderSampleData(samp_bit), c.reader) << samp_bit;
      EXPECT_EQ(zvWriterSampleData(samp_bit, 0), c.writer) << samp_bit;
      EXPECT_EQ(zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA), c.float_writer) << samp_bit;
      // Other flags leave the container alone.
      EXPECT_EQ(zvWriterSampleData(samp_bit, ZV_PLUGIN_THREAD_SAFE), c.writer) << samp_bit;
    }
  }
}

TEST(SampleDataTest, BytesOfEachContainer) {
  EXPECT_EQ(zvSampleDataBytes(ZV_SAMPLE_INT16), 2);
  EXPECT_EQ(zvSampleDataBytes(ZV_SAMPLE_INT32), 4);
  EXPECT_EQ(zvSampleDataBytes(ZV_SAMPLE_FLOAT), 4);
  EXPECT_EQ(zvSampleDataBytes(ZV_SAMPLE_DOUBLE), 8);
}

// --- The host follows the rule ---

TEST(SampleDataTest, ReaderBytesAreTheRulesForEveryWidth) {
  for (int samp_bit = 1; samp_bit <= 70; ++samp_bit) {
    MemoryPlugin plugin("input 1.3");
    plugin.samp_bit = samp_bit;
    int bytes = 0;
    ASSERT_EQ(zvGetPluginDataSampleByte(plugin.handle(), &bytes), ZV_TRUE);
    EXPECT_EQ(bytes, zvSampleDataBytes(zvReaderSampleData(samp_bit))) << samp_bit;
  }
}

// A quarter of full scale and its negative, as the bytes of container at
// samp_bit's scale, rounded half up.
std::vector<unsigned char> quartersIn(zvSampleData container, int samp_bit) {
  std::vector<unsigned char> bytes;
  const auto put = [&](auto value) {
    const auto* first = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof value);
  };
  for (double quarter : {0.25, -0.25}) {
    const double scaled = quarter * zvGetDoubleNormalizeFactor(samp_bit);
    switch (container) {
      case ZV_SAMPLE_INT16: put(static_cast<int16_t>(std::floor(scaled + 0.5))); break;
      case ZV_SAMPLE_INT32: put(static_cast<int32_t>(std::floor(scaled + 0.5))); break;
      case ZV_SAMPLE_FLOAT: put(static_cast<float>(scaled)); break;
      case ZV_SAMPLE_DOUBLE: put(scaled); break;
    }
  }
  return bytes;
}

TEST(SampleDataTest, WriterGetsTheRulesContainerForEveryWidth) {
  const double quarters[2] = {0.25, -0.25};
  for (unsigned flags : {0u, static_cast<unsigned>(ZV_PLUGIN_FLOAT_DATA)}) {
    for (int samp_bit = 1; samp_bit <= 70; ++samp_bit) {
      MemoryPlugin plugin("output 1.3");
      plugin.samp_bit = samp_bit;
      plugin.rec.head.plugin_flags = flags;
      plugin.write_sample_bytes = 8;  // room for the widest
      ASSERT_EQ(zvWritePluginDoubleWeighted(plugin.handle(), quarters, 2, 1.0), 2);
      const std::vector<unsigned char> expected =
          quartersIn(zvWriterSampleData(samp_bit, flags), samp_bit);
      const std::vector<unsigned char> received(plugin.written_bytes.begin(),
                                                plugin.written_bytes.begin() +
                                                    static_cast<std::ptrdiff_t>(expected.size()));
      EXPECT_EQ(received, expected) << samp_bit << " bits" << (flags != 0 ? " with float data" : "");
    }
  }
}

}  // namespace
