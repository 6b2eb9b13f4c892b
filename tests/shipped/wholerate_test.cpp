// The whole rate the writers and the device take for the host's rate:
// the nearest, halves up, and none outside 1 Hz to their most.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "plugins/common/wholerate.h"

namespace {

struct Case {
  double samp_freq;
  std::uint32_t most;
  std::uint32_t rate;  // 0: refused
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    {44100.0, INT32_MAX, 44100},
    {44100.5, INT32_MAX, 44101},
    {44100.49999999999, INT32_MAX, 44100},
    {1.0, INT32_MAX, 1},
    {1.4999999999999998, INT32_MAX, 1},
    // The double below a half, which plain adding would round up, is below
    // 1 Hz and refused anyway.
    {0.49999999999999994, INT32_MAX, 0},
    {0.9999999999999999, INT32_MAX, 0},
    {0.0, INT32_MAX, 0},
    {-44100.0, INT32_MAX, 0},
    {2147483647.0, INT32_MAX, 2147483647},
    {2147483646.5, INT32_MAX, 2147483647},
    {2147483647.25, INT32_MAX, 0},
    {4294967295.0, UINT32_MAX, 4294967295u},
    {4294967294.5, UINT32_MAX, 4294967295u},
    {4294967295.5, UINT32_MAX, 0},
    {kInfinity, UINT32_MAX, 0},
    {-kInfinity, UINT32_MAX, 0},
    {std::nan(""), UINT32_MAX, 0},
};

TEST(WholeRateTest, IsTheNearestHalvesUpWithinOneToTheMost) {
  for (const Case& c : kCases) {
    EXPECT_EQ(zvplug::wholeRate(c.samp_freq, c.most), c.rate) << c.samp_freq << " " << c.most;
    if (c.rate != 0) {
      EXPECT_EQ(c.rate, std::llround(c.samp_freq)) << c.samp_freq;
    }
  }
}

}  // namespace
