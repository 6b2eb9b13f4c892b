#include "convert/dither.h"

#include "convert/convert.h"

namespace zvconvert {

namespace {

// Marsaglia's xorshift32: fast, and good enough for noise that is rounded
// away at once.
inline std::uint32_t advance(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// One draw of 32 bits gives both uniforms: its two 16-bit halves. Their sum
// less 65535 lies in -65535..65535, so the dither stays short of a whole
// step by 1/65536, room for the rounding error of the arithmetic around it.
constexpr double kHalfRange = 65536.0;
constexpr std::uint32_t kHalfMask = 0xFFFF;
constexpr int kHalfBits = 16;

inline double triangular(std::uint32_t x, double scale) {
  const int sum = static_cast<int>(x & kHalfMask) + static_cast<int>(x >> kHalfBits) - 65535;
  return sum * scale;
}

}  // namespace

bool losesWidth(int in_bits, int out_bits) {
  constexpr int kWidestInteger = 32;
  if (out_bits > kWidestInteger) return false;
  return in_bits > out_bits;
}

// A fixed seed: the same input gives the same output, run after run.
Dither::Dither(double step) : scale_(step / kHalfRange) {
  std::uint32_t seed = 0x9E3779B9u;
  for (std::uint32_t& lane : state_) {
    seed = advance(seed + 0x6D2B79F5u);
    lane = seed != 0 ? seed : 1;
  }
}

void Dither::apply(double* samples, long count) {
  long i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) {
      state_[k] = advance(state_[k]);
      samples[i + k] += triangular(state_[k], scale_);
    }
  }
  for (int k = 0; i < count; ++i, ++k) {
    state_[k] = advance(state_[k]);
    samples[i] += triangular(state_[k], scale_);
  }
}

}  // namespace zvconvert
