// Samples every width keeps exactly, on the full scale of -1 to 1: what a
// conversion that loses nothing must hand back unchanged.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace exactsamples {

// The full-scale factor of an integer width: a file value v stands for
// v / factor.
inline double scaleOf(int samp_bit) { return std::ldexp(1.0, samp_bit - 1); }

// count samples of samp_bit (8 to 32, 33 for 32-bit and 64 for 64-bit
// floating point) holding the extremes of the width (full scale both ways,
// one step either side of zero, half scale) and then a deterministic walk
// through its whole range, each value exactly representable at that width.
inline std::vector<double> exactSamples(int samp_bit, int count) {
  const bool floating = samp_bit == 33 || samp_bit == 64;
  const double scale = floating ? 1.0 : scaleOf(samp_bit);
  const double step = floating ? (samp_bit == 33 ? std::ldexp(1.0, -23) : std::ldexp(1.0, -52)) : 1.0;
  const std::vector<double> edges = {-scale, scale - step, -step, 0.0, step, scale / 2, -scale / 2};
  std::vector<double> samples;
  std::uint64_t state = 12345;
  for (int i = 0; i < count; ++i) {
    double value;
    if (i < static_cast<int>(edges.size())) {
      value = edges[i];
    } else {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // A value in [-scale, scale), on the width's grid.
      const double unit = static_cast<double>(state >> 11) / std::ldexp(1.0, 53);
      value = std::floor((2.0 * unit - 1.0) * scale / step) * step;
      if (samp_bit == 33) value = static_cast<float>(value);
    }
    samples.push_back(value / scale);
  }
  return samples;
}

}  // namespace exactsamples
