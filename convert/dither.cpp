#include "convert/dither.h"

#include <algorithm>

#include "convert/convert.h"
#include "runtime/platform.h"

namespace zvconvert {

namespace {

// Marsaglia's xorshift32: shifts and exclusive ors only, which SSE2 does
// four lanes at a time, and good enough for noise rounded away at once.
inline std::uint32_t advance(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// One draw gives both uniforms: its two 16-bit halves. Their sum less
// 65535 lies in -65535..65535, so the dither stays short of a whole step
// by 1/65536, room for the rounding error of the arithmetic around it.
constexpr double kHalfRange = 65536.0;
constexpr std::uint32_t kHalfMask = 0xFFFF;
constexpr int kHalfBits = 16;
constexpr int kOffset = 65535;

// Noise is made a chunk at a time into integers, then added in a second
// plain loop; each loop vectorises on its own, the two fused do not.
constexpr int kChunk = 256;

}  // namespace

bool losesWidth(int in_bits, int out_bits) {
  constexpr int kWidestInteger = 32;
  if (out_bits > kWidestInteger) return false;
  return in_bits > out_bits;
}

namespace {

// Makes the noise for count samples from lanes, which it advances, and adds
// it to them at scale per unit.
[[gnu::always_inline]] inline void addNoise(std::uint32_t* lane_state, double scale,
                                            double* samples, long count) {
  constexpr int kLanes = Dither::kLanes;
  static_assert(kChunk % kLanes == 0);
  // In a local copy the lanes stay in registers: the samples might
  // otherwise overlap the state, for all the compiler knows.
  std::uint32_t lanes[kLanes];
  std::copy_n(lane_state, kLanes, lanes);
  std::int32_t noise[kChunk];
  for (long at = 0; at < count; at += kChunk) {
    for (int j = 0; j < kChunk; j += kLanes) {
      for (int k = 0; k < kLanes; ++k) {
        const std::uint32_t x = advance(lanes[k]);
        lanes[k] = x;
        noise[j + k] = static_cast<std::int32_t>(x & kHalfMask) +
                       static_cast<std::int32_t>(x >> kHalfBits) - kOffset;
      }
    }
    const long n = std::min<long>(kChunk, count - at);
    double* chunk = samples + at;
    for (long i = 0; i < n; ++i) chunk[i] += noise[i] * scale;
  }
  std::copy_n(lanes, kLanes, lane_state);
}

void addNoiseBaseline(std::uint32_t* lanes, double scale, double* samples, long count) {
  addNoise(lanes, scale, samples, count);
}

// On x86-64 the noise loop is also built for AVX2, taken where the
// processor has it: twice the lanes per instruction, and a 32-bit
// multiply-free generator gains the most from that.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void addNoiseAvx2(std::uint32_t* lanes, double scale,
                                                  double* samples, long count) {
  addNoise(lanes, scale, samples, count);
}

Dither::AddNoise* widestAddNoise() {
  return platformProcessorHas(ProcessorFeature::kAvx2) ? addNoiseAvx2 : addNoiseBaseline;
}
#else
Dither::AddNoise* widestAddNoise() { return addNoiseBaseline; }
#endif

}  // namespace

// A fixed seed: the same input gives the same output, run after run.
Dither::Dither(double step) : scale_(step / kHalfRange), add_noise_(widestAddNoise()) {
  std::uint32_t seed = 0x9E3779B9u;
  for (std::uint32_t& lane : lanes_) {
    seed = advance(seed + 0x6D2B79F5u);
    lane = seed != 0 ? seed : 1;
  }
}

void Dither::apply(double* samples, long count) { add_noise_(lanes_, scale_, samples, count); }

}  // namespace zvconvert
