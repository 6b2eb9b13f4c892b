// 24-bit samples to and from their three bytes: as a byte-by-byte loop
// gives them, at every length around the vector steps, in place as a
// reader widens them, and clipped on the way out. The blocks are exactly
// as long as the samples, so a step reading or writing past them fails
// under the address sanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "plugins/common/packed24.h"

namespace {

std::vector<std::size_t> lengths() {
  std::vector<std::size_t> all;
  for (std::size_t n = 0; n <= 40; ++n) all.push_back(n);
  all.push_back(1000);
  all.push_back(4097);
  return all;
}

TEST(Packed24Test, UnpacksInPlaceAsEachSampleReadByteByByte) {
  std::mt19937 random(24);
  for (std::size_t count : lengths()) {
    SCOPED_TRACE(count);
    // The samples' bytes at the end of the block they are widened in.
    std::vector<std::int32_t> block(count);
    auto* bytes = reinterpret_cast<unsigned char*>(block.data());
    for (std::size_t i = count; i < 4 * count; ++i) bytes[i] = static_cast<unsigned char>(random());
    std::vector<std::int32_t> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* b = bytes + count + 3 * i;
      const std::uint32_t value = b[0] | b[1] << 8 | static_cast<std::uint32_t>(b[2]) << 16;
      expected[i] = value >= 0x800000 ? static_cast<std::int32_t>(value) - 0x1000000
                                      : static_cast<std::int32_t>(value);
    }
    zvplug::unpack24(bytes + count, block.data(), count);
    EXPECT_EQ(block, expected);
  }
}

TEST(Packed24Test, PacksEachSampleClippedToTwentyFourBits) {
  std::mt19937 random(42);
  for (std::size_t count : lengths()) {
    SCOPED_TRACE(count);
    std::vector<std::int32_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Every third beyond the range, the rest within it.
      samples[i] = static_cast<std::int32_t>(random());
      if (i % 3 != 0) samples[i] >>= 8;
    }
    if (count >= 2) samples[0] = 8388607, samples[1] = -8388608;
    std::vector<unsigned char> packed(3 * count);
    zvplug::pack24(samples.data(), packed.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t clipped = std::min(std::max(samples[i], -8388608), 8388607);
      const auto bits = static_cast<std::uint32_t>(clipped);
      ASSERT_EQ(packed[3 * i], bits & 0xFF) << i;
      ASSERT_EQ(packed[3 * i + 1], (bits >> 8) & 0xFF) << i;
      ASSERT_EQ(packed[3 * i + 2], (bits >> 16) & 0xFF) << i;
    }
  }
}

}  // namespace
