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

}  // namespace

bool losesWidth(int in_bits, int out_bits) {
  constexpr int kWidestInteger = 32;
  // A width below one bit has no step to dither to.
  if (out_bits < 1 || out_bits > kWidestInteger) return false;
  return in_bits > out_bits;
}

namespace {

// Makes the next chunk of noise at made, advancing the lanes. A plain
// loop of its own, which vectorises; fused with the adding below it would
// not.
[[gnu::always_inline]] inline void makeNoiseAt(Dither::Noise& noise, std::int32_t* made) {
  constexpr int kLanes = Dither::kLanes;
  static_assert(Dither::kChunk % kLanes == 0);
  // In a local copy the lanes stay in registers: the noise might otherwise
  // overlap them, for all the compiler knows.
  std::uint32_t lanes[kLanes];
  std::copy_n(noise.lanes, kLanes, lanes);
  for (int j = 0; j < Dither::kChunk; j += kLanes) {
    for (int k = 0; k < kLanes; ++k) {
      const std::uint32_t x = advance(lanes[k]);
      lanes[k] = x;
      made[j + k] = static_cast<std::int32_t>(x & kHalfMask) +
                    static_cast<std::int32_t>(x >> kHalfBits) - kOffset;
    }
  }
  std::copy_n(lanes, kLanes, noise.lanes);
}

[[gnu::always_inline]] inline void makeNoise(Dither::Noise& noise) {
  makeNoiseAt(noise, noise.made);
  noise.used = 0;
}

// Adds the noise to count samples at scale per unit, the noise made but
// not used by the last call first.
[[gnu::always_inline]] inline void addNoise(Dither::Noise& noise, double scale, double* samples,
                                            long count) {
  for (long at = 0; at < count;) {
    if (noise.used == Dither::kChunk) makeNoise(noise);
    const long n = std::min<long>(Dither::kChunk - noise.used, count - at);
    const std::int32_t* made = noise.made + noise.used;
    double* chunk = samples + at;
    for (long i = 0; i < n; ++i) chunk[i] += made[i] * scale;
    noise.used += static_cast<int>(n);
    at += n;
  }
}

void makeNoiseBaseline(Dither::Noise& noise, std::int32_t* made) { makeNoiseAt(noise, made); }

void addNoiseBaseline(Dither::Noise& noise, double scale, double* samples, long count) {
  addNoise(noise, scale, samples, count);
}

struct NoiseLoops {
  Dither::MakeNoise* make;
  Dither::AddNoise* add;
};

// On x86-64 the noise loop is also built for AVX2 and AVX-512, taken where
// the processor has them: two and four times the lanes per instruction,
// which a 32-bit multiply-free generator gains the most from.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void makeNoiseAvx2(Dither::Noise& noise, std::int32_t* made) {
  makeNoiseAt(noise, made);
}

__attribute__((target("avx2"))) void addNoiseAvx2(Dither::Noise& noise, double scale,
                                                  double* samples, long count) {
  addNoise(noise, scale, samples, count);
}

#if defined(__clang__)
#define ZV_DITHER_AVX512 __attribute__((target("avx512f"), min_vector_width(512)))
#else
#define ZV_DITHER_AVX512 __attribute__((target("avx512f,prefer-vector-width=512")))
#endif

ZV_DITHER_AVX512 void makeNoiseAvx512(Dither::Noise& noise, std::int32_t* made) {
  makeNoiseAt(noise, made);
}

ZV_DITHER_AVX512 void addNoiseAvx512(Dither::Noise& noise, double scale, double* samples,
                                     long count) {
  addNoise(noise, scale, samples, count);
}

// The loops of the widest set the processor runs.
NoiseLoops widestLoops() {
  if (platformProcessorHas(ProcessorFeature::kAvx512F)) return {makeNoiseAvx512, addNoiseAvx512};
  if (platformProcessorHas(ProcessorFeature::kAvx2)) return {makeNoiseAvx2, addNoiseAvx2};
  return {makeNoiseBaseline, addNoiseBaseline};
}
#else
NoiseLoops widestLoops() { return {makeNoiseBaseline, addNoiseBaseline}; }
#endif

}  // namespace

// A fixed seed: the same input gives the same output, run after run.
Dither::Dither(double step) : scale_(step / kHalfRange) {
  const NoiseLoops loops = widestLoops();
  make_noise_ = loops.make;
  add_noise_ = loops.add;
  std::uint32_t seed = 0x9E3779B9u;
  for (std::uint32_t& lane : noise_.lanes) {
    seed = advance(seed + 0x6D2B79F5u);
    lane = seed != 0 ? seed : 1;
  }
}

void Dither::apply(double* samples, long count) { add_noise_(noise_, scale_, samples, count); }

void Dither::draw(std::int32_t* values, long count) {
  for (long at = 0; at < count;) {
    // Whole chunks are made where they are wanted.
    if (noise_.used == kChunk && count - at >= kChunk) {
      make_noise_(noise_, values + at);
      at += kChunk;
      continue;
    }
    if (noise_.used == kChunk) {
      make_noise_(noise_, noise_.made);
      noise_.used = 0;
    }
    const long n = std::min<long>(kChunk - noise_.used, count - at);
    std::copy_n(noise_.made + noise_.used, n, values + at);
    noise_.used += static_cast<int>(n);
    at += n;
  }
}

}  // namespace zvconvert
