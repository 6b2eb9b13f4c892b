// Conversion between doubles on a full scale of -1.0 to 1.0 and the
// plugins' data formats. These loops carry every sample of every file, so
// they are kept free of calls and of branches the compiler cannot turn
// into selects: they vectorise, and rounding stays exactly floor(v + 0.5).
// Integers are clipped to their range, and the clipped samples counted;
// floating point keeps what lies beyond full scale, since float files hold
// overs on purpose.
#include "pluginio/sampleconvert.h"
#include "pluginio/traces.h"

#include <atomic>
#include <bit>
#include <cstdint>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <type_traits>

#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"
#include "runtime/platform.h"
#include "zv/sampledata.h"

// The kernels are written once, as templates that are always inlined, and
// compiled three times: for the baseline instruction set, for AVX2, which
// has a floor instruction and twice the lanes, and for AVX-512, twice the
// lanes again. The first conversion picks the widest set the processor
// runs.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZV_CONVERT_X86 1
#define ZV_TARGET_AVX2 __attribute__((target("avx2")))
// Without a preferred width both compilers keep to 256-bit vectors even
// here; each names it its own way.
#if defined(__clang__)
#define ZV_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), min_vector_width(512)))
#else
#define ZV_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,prefer-vector-width=512")))
#endif
#else
#define ZV_CONVERT_X86 0
#endif
#define ZV_KERNEL inline __attribute__((always_inline))

namespace {

// --- Samples of a reader to a writer's format ---

// The value, hidden from the optimiser. Without it GCC folds the constant
// limits through the clipping selects into a cascade of blends several
// times slower than the min and max it should be.
template <typename Value>
ZV_KERNEL Value opaque(Value value) {
#if ZV_CONVERT_X86
  asm("" : "+x"(value));
#endif
  return value;
}

// Limits v to [low, high], the upper limit first. A NaN fails v < high and
// so ends at the upper limit. Both tests map onto min/max instructions.
template <typename Value>
ZV_KERNEL Value clip(Value v, Value low, Value high) {
  v = v < high ? v : high;
  return v > low ? v : low;
}

// floor(v + 0.5) for a clipped v. Without a floor instruction, truncation
// and a one-step correction give floor exactly over the 32-bit range,
// without the library call that would stop vectorisation; kept in doubles
// until the one conversion at the end, so that every step is a vector
// instruction.
template <bool kFloorInstruction>
ZV_KERNEL double roundHalfUp(double v) {
  const double t = v + 0.5;
  if constexpr (kFloorInstruction) {
    return __builtin_floor(t);
  } else {
    const auto truncated = static_cast<double>(static_cast<int32_t>(t));
    return truncated - (truncated > t ? 1.0 : 0.0);
  }
}

// Whether the converted block touches a limit: every clipped sample ends
// on one, so only such a block can hold any. A pass of its own over the
// integers just written, which are still in the cache: integer maxima and
// minima are reductions the compiler vectorises, where those of doubles
// are ordered ones it may not reorder, and inside the conversion loop they
// would keep it from packing the integers as tightly.
template <typename Sample>
ZV_KERNEL bool reachesLimits(const Sample* output, int count, Sample low, Sample high) {
  Sample most = 0;
  Sample least = 0;
  for (int i = 0; i < count; ++i) {
    most = output[i] > most ? output[i] : most;
    least = output[i] < least ? output[i] : least;
  }
  return most >= high || least <= low;
}

// Converts; true when the block may hold clipped samples, for the caller
// to count them only then.
template <bool kFloorInstruction, typename Source, typename Sample>
ZV_KERNEL bool toIntegers(const Source* source, int count, Sample* output, double weight,
                          double low, double high) {
  const auto low_sample = static_cast<Sample>(low);
  const auto high_sample = static_cast<Sample>(high);
  low = opaque(low);
  high = opaque(high);
  for (int i = 0; i < count; ++i) {
    const double v = static_cast<double>(source[i]) * weight;
    output[i] = static_cast<Sample>(
        static_cast<int32_t>(roundHalfUp<kFloorInstruction>(clip(v, low, high))));
  }
  return reachesLimits(output, count, low_sample, high_sample);
}

// toIntegers of each sample widened as a read widens it, times widen,
// with its noise added as the conversion stage adds dither: one pass, with
// no block of doubles in between.
template <bool kFloorInstruction, typename Source, typename Sample>
ZV_KERNEL bool toIntegersWithNoise(const Source* source, int count, double widen,
                                   const int32_t* noise, double noise_scale, Sample* output,
                                   double weight, double low, double high) {
  const auto low_sample = static_cast<Sample>(low);
  const auto high_sample = static_cast<Sample>(high);
  low = opaque(low);
  high = opaque(high);
  for (int i = 0; i < count; ++i) {
    const double v = (source[i] * widen + noise[i] * noise_scale) * weight;
    output[i] = static_cast<Sample>(
        static_cast<int32_t>(roundHalfUp<kFloorInstruction>(clip(v, low, high))));
  }
  return reachesLimits(output, count, low_sample, high_sample);
}

// The shifts of a dithered conversion whose every factor is a power of
// two: each result is floor(s * 2^-source + n * 2^-noise + 1/2), as the
// doubles compute it exactly.
struct Shifts {
  int source;
  int noise;
};

// toIntegersWithNoise in 32-bit integers, which take twice the lanes of
// doubles and no conversion. Sample and noise are each split into whole
// steps and a remainder, so that nothing overflows whatever the values:
// with shifts of 2 to 16, the whole steps add up below 2^30, and the
// remainders, brought to the finer of the two scales, below 2^18 with the
// half step. Limits are applied after rounding, which gives what clipping
// before it gives, since they are integers.
template <typename Source, typename Sample>
ZV_KERNEL bool toIntegersByShifts(const Source* source, int count, const int32_t* noise,
                                  Shifts shifts, Sample* output, int32_t low, int32_t high) {
  const int finer = shifts.source > shifts.noise ? shifts.source : shifts.noise;
  const int32_t source_part = (int32_t{1} << shifts.source) - 1;
  const int32_t noise_part = (int32_t{1} << shifts.noise) - 1;
  const int source_up = finer - shifts.source;
  const int noise_up = finer - shifts.noise;
  const int32_t half = int32_t{1} << (finer - 1);
  for (int i = 0; i < count; ++i) {
    const int32_t s = source[i];
    const int32_t n = noise[i];
    const int32_t whole = (s >> shifts.source) + (n >> shifts.noise);
    const int32_t parts = ((s & source_part) << source_up) + ((n & noise_part) << noise_up) + half;
    int32_t v = whole + (parts >> finer);
    v = v < high ? v : high;
    v = v > low ? v : low;
    output[i] = static_cast<Sample>(v);
  }
  return reachesLimits(output, count, static_cast<Sample>(low), static_cast<Sample>(high));
}

template <typename Source>
ZV_KERNEL void toFloats(const Source* source, int count, float* output, double weight) {
  for (int i = 0; i < count; ++i) output[i] = static_cast<float>(source[i] * weight);
}

template <typename Source>
ZV_KERNEL void toDoubles(const Source* source, int count, double* output, double weight) {
  for (int i = 0; i < count; ++i) output[i] = source[i] * weight;
}

// Each sample widened as a read widens it, times widen (1.0 for doubles,
// which a read keeps as they are), with its noise added as the conversion
// stage adds dither: a product, then a sum, each rounded.
template <typename Source>
ZV_KERNEL void widenWithNoise(const Source* source, int count, double widen,
                              const int32_t* noise, double noise_scale, double* output) {
  for (int i = 0; i < count; ++i) output[i] = source[i] * widen + noise[i] * noise_scale;
}

// --- Samples to doubles ---

// Samples moved out of the caller's array per step of the backward walk.
constexpr int kWidenChunk = 256;

template <typename Sample>
ZV_KERNEL void widenChunks(double* data, int count, double weight) {
  const auto* stored = reinterpret_cast<const unsigned char*>(data);
  Sample chunk[kWidenChunk];
  for (int end = count; end > 0;) {
    const int begin = end > kWidenChunk ? end - kWidenChunk : 0;
    const int n = end - begin;
    // The doubles written below cover bytes from 8 * begin on; the samples
    // still to read lie below sizeof(Sample) * begin.
    std::memcpy(chunk, stored + sizeof(Sample) * begin, sizeof(Sample) * n);
    double* widened = data + begin;
    for (int i = 0; i < n; ++i) widened[i] = chunk[i] * weight;
    end = begin;
  }
}

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;

// Whether value is a positive power of two in the normal range: no
// mantissa bits, a biased exponent that is neither 0 nor all ones, and no
// sign bit (which would make the exponent field too large).
bool isPowerOfTwo(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  const uint64_t exponent = bits >> kMantissaBits;
  return (bits & ((uint64_t{1} << kMantissaBits) - 1)) == 0 && exponent != 0 &&
         exponent < 2 * kExponentBias + 1;
}

// k for a power of two 2^-k.
int shiftOf(double power) {
  return kExponentBias - static_cast<int>(std::bit_cast<uint64_t>(power) >> kMantissaBits);
}

// --- 16-bit samples to 16 bits ---

// The commonest conversion, and the one a gain puts on every sample of a
// CD-quality file, has kernels of its own in the vector sets. Two facts
// make them shorter than the general loop with the same results:
// - floor(v + 0.5) below 2^31 is the conversion of v + 0.5 rounding down,
//   and clipping before rounding equals saturating after it, since
//   rounding never crosses a limit that is an integer; so there is no
//   minimum, maximum or floor instruction.
// - Floats often give every result doubles give. Only 65536 samples exist,
//   so converting each of them both ways and comparing proves it for a
//   weight; the float kernel, twice as wide, is then used.
// Both need the products far from the 32-bit range: a finite weight below
// 2^15 in magnitude, and the 16-bit limits. A weight that halves, once or
// more, is a shift, in 16-bit lanes, and needs neither.
bool sixteenBitRange(double weight, double low, double high) {
  return __builtin_fabs(weight) < 32768.0 && low == -32768.0 && high == 32767.0;
}

// k for a weight of 2^-k from 1 to 15, else 0.
int halvings(double weight) {
  if (!isPowerOfTwo(weight)) return 0;
  const int shift = shiftOf(weight);
  return shift >= 1 && shift <= 15 ? shift : 0;
}

// Each sample times 2^-shift, rounded half up: its whole steps, plus one
// where the remainder is half a step or more, which is where the bit below
// them is set. No result reaches a limit.
ZV_KERNEL void sixteenByShift(const int16_t* source, int count, int16_t* output, int shift) {
  const auto half = static_cast<int16_t>(1 << (shift - 1));
  for (int i = 0; i < count; ++i) {
    const int16_t s = source[i];
    output[i] = static_cast<int16_t>((s >> shift) + ((s & half) != 0 ? 1 : 0));
  }
}

// A kernel of one set: count samples times weight into output, rounded
// half up and saturated.
using Int16Kernel = void (*)(const int16_t*, int, int16_t*, double);

// The samples a kernel left after its last full vector, as the general
// loop converts them.
ZV_KERNEL void sixteenBitTail(const int16_t* source, int begin, int count, int16_t* output,
                              double weight) {
  for (int i = begin; i < count; ++i) {
    const double v = clip(static_cast<double>(source[i]) * weight, -32768.0, 32767.0);
    output[i] = static_cast<int16_t>(static_cast<int32_t>(roundHalfUp<true>(v)));
  }
}

#if ZV_CONVERT_X86
// Four 32-bit samples times w, rounded half up.
ZV_TARGET_AVX2 ZV_KERNEL __m128i avx2RoundFour(__m128i four, __m256d w) {
  const __m256d v = _mm256_mul_pd(_mm256_cvtepi32_pd(four), w);
  return _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(v, _mm256_set1_pd(0.5))));
}

ZV_TARGET_AVX2 void avx2SixteenByDoubles(const int16_t* source, int count, int16_t* output,
                                         double weight) {
  const __m256d w = _mm256_set1_pd(weight);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i wide =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    const __m128i low = avx2RoundFour(_mm256_castsi256_si128(wide), w);
    const __m128i high = avx2RoundFour(_mm256_extracti128_si256(wide, 1), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), _mm_packs_epi32(low, high));
  }
  sixteenBitTail(source, i, count, output, weight);
}

ZV_TARGET_AVX2 void avx2SixteenByFloats(const int16_t* source, int count, int16_t* output,
                                        double weight) {
  const __m256 w = _mm256_set1_ps(static_cast<float>(weight));
  const __m256 half = _mm256_set1_ps(0.5f);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i wide =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(wide), w);
    const __m256i rounded = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(v, half)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i),
                     _mm_packs_epi32(_mm256_castsi256_si128(rounded),
                                     _mm256_extracti128_si256(rounded, 1)));
  }
  sixteenBitTail(source, i, count, output, weight);
}

// GCC 12's AVX-512 header starts each result from an undefined vector,
// which its own analysis then takes for an uninitialised read.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr int kRoundDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;

// Eight 32-bit samples times w, rounded half up.
ZV_TARGET_AVX512 ZV_KERNEL __m256i avx512RoundEight(__m256i eight, __m512d w) {
  const __m512d v = _mm512_mul_pd(_mm512_cvtepi32_pd(eight), w);
  return _mm512_cvt_roundpd_epi32(_mm512_add_pd(v, _mm512_set1_pd(0.5)), kRoundDown);
}

ZV_TARGET_AVX512 void avx512SixteenByDoubles(const int16_t* source, int count,
                                             int16_t* output, double weight) {
  const __m512d w = _mm512_set1_pd(weight);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i wide = _mm512_cvtepi16_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
    const __m256i low = avx512RoundEight(_mm512_castsi512_si256(wide), w);
    const __m256i high = avx512RoundEight(_mm512_extracti64x4_epi64(wide, 1), w);
    const __m512i rounded = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i), _mm512_cvtsepi32_epi16(rounded));
  }
  sixteenBitTail(source, i, count, output, weight);
}

ZV_TARGET_AVX512 void avx512SixteenByFloats(const int16_t* source, int count, int16_t* output,
                                            double weight) {
  const __m512 w = _mm512_set1_ps(static_cast<float>(weight));
  const __m512 half = _mm512_set1_ps(0.5f);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i wide = _mm512_cvtepi16_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
    const __m512 v = _mm512_mul_ps(_mm512_cvtepi32_ps(wide), w);
    const __m512i rounded = _mm512_cvt_roundps_epi32(_mm512_add_ps(v, half), kRoundDown);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i), _mm512_cvtsepi32_epi16(rounded));
  }
  sixteenBitTail(source, i, count, output, weight);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Whether by_floats gives every 16-bit sample times weight what by_doubles
// gives, tried on all of them.
bool floatsGiveTheSame(double weight, Int16Kernel by_doubles, Int16Kernel by_floats) {
  constexpr int kChunk = 4096;
  int16_t samples[kChunk];
  int16_t by_double[kChunk];
  int16_t by_float[kChunk];
  for (int first = INT16_MIN; first <= INT16_MAX; first += kChunk) {
    for (int i = 0; i < kChunk; ++i) samples[i] = static_cast<int16_t>(first + i);
    by_doubles(samples, kChunk, by_double, weight);
    by_floats(samples, kChunk, by_float, weight);
    if (std::memcmp(by_double, by_float, sizeof by_double) != 0) return false;
  }
  return true;
}

// The proof for the weight of the latest conversions. It costs about what
// converting 2^17 samples does, so it is made only once a weight has
// carried 2^18; until then, and for a weight it fails, doubles convert.
struct FloatProof {
  double weight = 0.0;
  Int16Kernel by_floats = nullptr;
  int64_t carried = 0;
  bool made = false;
  bool holds = false;
};
constexpr int64_t kProofAfter = int64_t{1} << 18;
thread_local FloatProof float_proof;

FloatProof& proofFor(double weight, Int16Kernel by_floats) {
  FloatProof& proof = float_proof;
  if (proof.weight != weight || proof.by_floats != by_floats) proof = {weight, by_floats};
  return proof;
}

bool floatsConvert(double weight, int count, Int16Kernel by_doubles, Int16Kernel by_floats) {
  FloatProof& proof = proofFor(weight, by_floats);
  if (!proof.made) {
    proof.carried += count;
    if (proof.carried < kProofAfter) return false;
    proof.made = true;
    proof.holds = floatsGiveTheSame(weight, by_doubles, by_floats);
  }
  return proof.holds;
}

// The 16-bit conversion of a vector set: its own kernels where they hold,
// else the general loop.
#define ZV_DEFINE_SIXTEEN_BITS(set, target, by_doubles, by_floats)                          \
  target bool set##SixteenBits(const int16_t* source, int count, int16_t* output,          \
                               double weight, double low, double high) {                  \
    if (!sixteenBitRange(weight, low, high))                                               \
      return toIntegers<true>(source, count, output, weight, low, high);                   \
    if (const int shift = halvings(weight)) {                                              \
      sixteenByShift(source, count, output, shift);                                        \
      return false;                                                                        \
    }                                                                                      \
    if (floatsConvert(weight, count, by_doubles, by_floats)) {                             \
      by_floats(source, count, output, weight);                                            \
    } else {                                                                               \
      by_doubles(source, count, output, weight);                                           \
    }                                                                                      \
    return reachesLimits(output, count, int16_t{INT16_MIN}, int16_t{INT16_MAX});            \
  }

#if ZV_CONVERT_X86
ZV_DEFINE_SIXTEEN_BITS(Avx2, ZV_TARGET_AVX2, avx2SixteenByDoubles, avx2SixteenByFloats)
ZV_DEFINE_SIXTEEN_BITS(Avx512, ZV_TARGET_AVX512, avx512SixteenByDoubles, avx512SixteenByFloats)
#endif

// --- The sets ---

// One instruction set's conversions from one reader format.
template <typename Source>
struct FromSource {
  bool (*to_int16)(const Source*, int, int16_t*, double, double, double);
  bool (*to_int32)(const Source*, int, int32_t*, double, double, double);
  void (*to_floats)(const Source*, int, float*, double);
  void (*to_doubles)(const Source*, int, double*, double);
  void (*with_noise)(const Source*, int, double, const int32_t*, double, double*);
  bool (*to_int16_with_noise)(const Source*, int, double, const int32_t*, double, int16_t*,
                              double, double, double);
  bool (*to_int32_with_noise)(const Source*, int, double, const int32_t*, double, int32_t*,
                              double, double, double);
};

// One instruction set's dithered conversions in integers, from one
// integer reader format.
template <typename Source>
struct ByShifts {
  bool (*to_int16)(const Source*, int, const int32_t*, Shifts, int16_t*, int32_t, int32_t);
  bool (*to_int32)(const Source*, int, const int32_t*, Shifts, int32_t*, int32_t, int32_t);
};

// One instruction set's conversions.
struct Converters {
  FromSource<double> from_doubles;
  FromSource<int16_t> from_int16;
  FromSource<int32_t> from_int32;
  ByShifts<int16_t> shifts_from_int16;
  ByShifts<int32_t> shifts_from_int32;
  void (*widen16)(double*, int, double);
  void (*widen32)(double*, int, double);
};

// The entry points of one set: each kernel compiled for its target.
#define ZV_DEFINE_CONVERTERS(set, target, floor_instruction, sixteen_bits)                \
  template <typename Source, typename Sample>                                            \
  target bool set##ToIntegers(const Source* source, int count, Sample* output,           \
                              double weight, double low, double high) {                  \
    return toIntegers<floor_instruction>(source, count, output, weight, low, high);       \
  }                                                                                      \
  template <typename Source>                                                             \
  target void set##ToFloats(const Source* source, int count, float* output, double weight) { \
    toFloats(source, count, output, weight);                                             \
  }                                                                                      \
  template <typename Source>                                                             \
  target void set##ToDoubles(const Source* source, int count, double* output,            \
                             double weight) {                                            \
    toDoubles(source, count, output, weight);                                            \
  }                                                                                      \
  template <typename Source>                                                             \
  target void set##WithNoise(const Source* source, int count, double widen,              \
                             const int32_t* noise, double noise_scale, double* output) { \
    widenWithNoise(source, count, widen, noise, noise_scale, output);                    \
  }                                                                                      \
  template <typename Source, typename Sample>                                            \
  target bool set##ToIntegersWithNoise(const Source* source, int count, double widen,    \
                                       const int32_t* noise, double noise_scale,         \
                                       Sample* output, double weight, double low,        \
                                       double high) {                                    \
    return toIntegersWithNoise<floor_instruction>(source, count, widen, noise,            \
                                                  noise_scale, output, weight, low, high); \
  }                                                                                      \
  template <typename Source, typename Sample>                                            \
  target bool set##ByShifts(const Source* source, int count, const int32_t* noise,       \
                            Shifts shifts, Sample* output, int32_t low, int32_t high) {  \
    return toIntegersByShifts(source, count, noise, shifts, output, low, high);          \
  }                                                                                      \
  template <typename Sample>                                                             \
  target void set##Widen(double* data, int count, double weight) {                       \
    widenChunks<Sample>(data, count, weight);                                            \
  }                                                                                      \
  template <typename Source>                                                             \
  constexpr FromSource<Source> set##From{                                                \
      set##ToIntegers<Source, int16_t>, set##ToIntegers<Source, int32_t>,                \
      set##ToFloats<Source>, set##ToDoubles<Source>, set##WithNoise<Source>,             \
      set##ToIntegersWithNoise<Source, int16_t>, set##ToIntegersWithNoise<Source, int32_t>}; \
  constexpr FromSource<int16_t> set##From16{                                             \
      sixteen_bits, set##ToIntegers<int16_t, int32_t>, set##ToFloats<int16_t>,           \
      set##ToDoubles<int16_t>, set##WithNoise<int16_t>,                                  \
      set##ToIntegersWithNoise<int16_t, int16_t>, set##ToIntegersWithNoise<int16_t, int32_t>}; \
  constexpr Converters k##set{                                                           \
      set##From<double>,                                                                 \
      set##From16,                                                                       \
      set##From<int32_t>,                                                                \
      {set##ByShifts<int16_t, int16_t>, set##ByShifts<int16_t, int32_t>},                \
      {set##ByShifts<int32_t, int16_t>, set##ByShifts<int32_t, int32_t>},                \
      set##Widen<int16_t>,                                                               \
      set##Widen<int32_t>};

ZV_DEFINE_CONVERTERS(Baseline, , false, (BaselineToIntegers<int16_t, int16_t>))
#if ZV_CONVERT_X86
ZV_DEFINE_CONVERTERS(Avx2, ZV_TARGET_AVX2, true, Avx2SixteenBits)
ZV_DEFINE_CONVERTERS(Avx512, ZV_TARGET_AVX512, true, Avx512SixteenBits)
#endif

bool processorRuns(ConversionKernels kernels) {
  switch (kernels) {
    case ConversionKernels::kBest:
    case ConversionKernels::kBaseline: return true;
#if ZV_CONVERT_X86
    case ConversionKernels::kAvx2: return platformProcessorHas(ProcessorFeature::kAvx2);
    case ConversionKernels::kAvx512:
      return platformProcessorHas(ProcessorFeature::kAvx512F) &&
             platformProcessorHas(ProcessorFeature::kAvx512BW) &&
             platformProcessorHas(ProcessorFeature::kAvx512DQ) &&
             platformProcessorHas(ProcessorFeature::kAvx512VL);
#else
    case ConversionKernels::kAvx2:
    case ConversionKernels::kAvx512: return false;
#endif
  }
  return false;
}

const Converters* convertersOf(ConversionKernels kernels) {
  switch (kernels) {
#if ZV_CONVERT_X86
    case ConversionKernels::kAvx512: return &kAvx512;
    case ConversionKernels::kAvx2: return &kAvx2;
#else
    case ConversionKernels::kAvx512:
    case ConversionKernels::kAvx2:
#endif
    case ConversionKernels::kBaseline: return &kBaseline;
    case ConversionKernels::kBest: break;
  }
  for (ConversionKernels widest : {ConversionKernels::kAvx512, ConversionKernels::kAvx2}) {
    if (processorRuns(widest)) return convertersOf(widest);
  }
  return &kBaseline;
}

// Null until the first conversion chooses.
std::atomic<const Converters*> chosen_converters{nullptr};

const Converters& converters() {
  const Converters* chosen = chosen_converters.load(std::memory_order_relaxed);
  if (ZV_UNLIKELY(chosen == nullptr)) {
    chosen = convertersOf(ConversionKernels::kBest);
    chosen_converters.store(chosen, std::memory_order_relaxed);
  }
  return *chosen;
}

}  // namespace

void widen16InPlace(double* data, int count, double weight) {
  converters().widen16(data, count, weight);
}

void widen32InPlace(double* data, int count, double weight) {
  converters().widen32(data, count, weight);
}

namespace {

// The samples of a block whose rounding lies beyond [low, high], with the
// block's largest magnitude, added to clips on the full scale factor. Only
// for a block that reached a limit, so a plain loop.
template <typename Source>
void countClips(const Source* source, int count, double weight, double low, double high,
                double factor, ClipCount& clips) {
  int64_t clipped = 0;
  double peak = 0.0;
  for (int i = 0; i < count; ++i) {
    const double v = static_cast<double>(source[i]) * weight;
    if (v >= high + 0.5 || v < low - 0.5) ++clipped;
    const double magnitude = __builtin_fabs(v);
    if (magnitude > peak) peak = magnitude;
  }
  // A sample may end on a limit without being changed (NaN does too).
  if (clipped == 0) return;
  clips.samples += clipped;
  if (peak / factor > clips.peak) clips.peak = peak / factor;
}

// The full-scale factor of a width, untraced.
double normalizeFactor(int samp_bit) {
  if (samp_bit >= 8 && samp_bit < 16) return 128.0;
  if (samp_bit >= 16 && samp_bit < 24) return 32768.0;
  if (samp_bit >= 24 && samp_bit < 32) return 8388608.0;
  if (samp_bit == 32) return 2147483648.0;
  return 1.0;
}

// The full scale of an integer width (8 to 32 bits): below 8 bits, which
// normalizeFactor does not scale, the 16-bit range.
double integerScale(int samp_bit) { return samp_bit < 8 ? 32768.0 : normalizeFactor(samp_bit); }

// Where the integers of a width are clipped, [low, high], and the ends of
// its own full scale, past which a sample counts as clipped. They differ
// for 8 to 15 bits alone: those travel at 8-bit scale in int16_t and are
// clipped to its range, which leaves their own limit to the writer (1.0
// is 128, -2.0 is -256), while the count is of the writer's width.
struct IntegerRange {
  double low;
  double high;
  double scale_low;
  double scale_high;
  double factor;
  bool narrowerThanContainer() const { return scale_high != high; }
};

IntegerRange integerRange(int samp_bit) {
  const double factor = integerScale(samp_bit);
  const bool eight_bit_scale = samp_bit >= 8 && samp_bit < 16;
  const double low = eight_bit_scale ? INT16_MIN : -factor;
  const double high = eight_bit_scale ? INT16_MAX : factor - 1.0;
  return {low, high, -factor, factor - 1.0, factor};
}

// Whether a block the kernel converted, which reached a limit of the
// container when reached is true, may hold samples past the width's scale.
template <typename Sample>
bool mayHoldClips(bool reached, const Sample* output, int count, const IntegerRange& range) {
  if (ZV_LIKELY(!range.narrowerThanContainer())) return reached;
  return reachesLimits(output, count, static_cast<Sample>(range.scale_low),
                       static_cast<Sample>(range.scale_high));
}

// Integers of samp_bit, limited to the range of its integerRange; the
// samples past its scale are added to clips.
template <typename Source, typename Sample>
void toIntegerFormat(bool (*kernel)(const Source*, int, Sample*, double, double, double),
                     const Source* source, int count, Sample* output, double weight,
                     int samp_bit, ClipCount& clips) {
  const IntegerRange range = integerRange(samp_bit);
  const bool reached = kernel(source, count, output, weight, range.low, range.high);
  if (ZV_UNLIKELY(mayHoldClips(reached, output, count, range)))
    countClips(source, count, weight, range.scale_low, range.scale_high, range.factor, clips);
}

// The writer's format of samp_bit (after the host's substitution: 33 means
// floats), each sample times weight.
template <typename Source>
void convertFrom(const FromSource<Source>& convert, const Source* source, int count,
                 void* output, int samp_bit, double weight, ClipCount& clips) {
  switch (zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA)) {
    case ZV_SAMPLE_DOUBLE:
      if (std::is_same_v<Source, double> && weight == 1.0) {
        std::memmove(output, source, sizeof(double) * static_cast<std::size_t>(count));
      } else {
        convert.to_doubles(source, count, static_cast<double*>(output), weight);
      }
      break;
    case ZV_SAMPLE_FLOAT:
      convert.to_floats(source, count, static_cast<float*>(output), weight);
      break;
    case ZV_SAMPLE_INT32:
      toIntegerFormat(convert.to_int32, source, count, static_cast<int32_t*>(output), weight,
                      samp_bit, clips);
      break;
    case ZV_SAMPLE_INT16:
      toIntegerFormat(convert.to_int16, source, count, static_cast<int16_t*>(output), weight,
                      samp_bit, clips);
      break;
  }
}

// Integer samples widened to doubles chunk by chunk and converted from
// those: the two products of reading and writing, for a weight whose
// product with the scale is not exact.
template <typename Sample>
void convertThroughDoubles(const Sample* source, int count, void* output, int samp_bit,
                           double scale, double weight, ClipCount& clips) {
  constexpr int kChunk = 256;
  double widened[kChunk];
  const int output_bytes = zvSampleDataBytes(zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA));
  for (int begin = 0; begin < count; begin += kChunk) {
    const int n = count - begin < kChunk ? count - begin : kChunk;
    for (int i = 0; i < n; ++i) widened[i] = source[begin + i] * scale;
    convertDoubles(widened, n, static_cast<unsigned char*>(output) + begin * output_bytes,
                   samp_bit, weight, clips);
  }
}

// Integer samples divided by factor (a power of two) and then times
// weight, as a read and a write compute them. Each sample is an integer,
// so the first step is exact, and one multiplication by weight / factor
// gives the same result whenever that quotient is itself exact: when it
// gives weight back (a quotient that underflowed does not, even one that
// rounded up to a normal number), or for a weight that is not finite.
template <typename Sample>
void convertIntegers(const FromSource<Sample>& convert, const Sample* source, int count,
                     void* output, int samp_bit, double factor, double weight,
                     ClipCount& clips) {
  const double scale = 1.0 / factor;
  const double product = scale * weight;
  if (ZV_UNLIKELY(product * factor != weight && std::isfinite(weight))) {
    convertThroughDoubles(source, count, output, samp_bit, scale, weight, clips);
  } else {
    convertFrom(convert, source, count, output, samp_bit, product, clips);
  }
}

}  // namespace

double zvGetDoubleNormalizeFactor(int samp_bit) {
  const double factor = normalizeFactor(samp_bit);
  traceNormalizeFactor(factor);
  return factor;
}

int convertDoubles(const double* source, int count, void* output, int samp_bit, double weight,
                   ClipCount& clips) {
  if (source == nullptr || output == nullptr || count <= 0) return 0;
  convertFrom(converters().from_doubles, source, count, output, samp_bit, weight, clips);
  return count;
}

int convertSamples(const void* source, int source_samp_bit, int count, void* output,
                   int samp_bit, double weight, ClipCount& clips) {
  if (source == nullptr || output == nullptr || count <= 0) return 0;
  const Converters& convert = converters();
  // The read divides each integer by the full scale of the file's width.
  const double factor = normalizeFactor(source_samp_bit);
  switch (zvReaderSampleData(source_samp_bit)) {
    case ZV_SAMPLE_INT16:
      convertIntegers(convert.from_int16, static_cast<const int16_t*>(source), count, output,
                      samp_bit, factor, weight, clips);
      break;
    case ZV_SAMPLE_INT32:
      convertIntegers(convert.from_int32, static_cast<const int32_t*>(source), count, output,
                      samp_bit, factor, weight, clips);
      break;
    case ZV_SAMPLE_FLOAT:
    case ZV_SAMPLE_DOUBLE:
      convertFrom(convert.from_doubles, static_cast<const double*>(source), count, output,
                  samp_bit, weight, clips);
      break;
  }
  return count;
}

namespace {

// The shifts that give a dithered conversion in integers: for a weight, a
// widening and a noise scale that are powers of two, which makes every
// step of the doubles exact, and whose products come to shifts of 2 to 16.
bool shiftsFor(double widen, double noise_scale, double weight, Shifts& shifts) {
  const double source_step = widen * weight;
  const double noise_step = noise_scale * weight;
  if (!isPowerOfTwo(weight) || !isPowerOfTwo(source_step) || !isPowerOfTwo(noise_step))
    return false;
  shifts = {shiftOf(source_step), shiftOf(noise_step)};
  const auto fits = [](int shift) { return shift >= 2 && shift <= 16; };
  return fits(shifts.source) && fits(shifts.noise);
}

template <typename Source, typename Sample>
using NoisyKernel = bool (*)(const Source*, int, double, const int32_t*, double, Sample*,
                             double, double, double);
template <typename Source, typename Sample>
using ShiftKernel = bool (*)(const Source*, int, const int32_t*, Shifts, Sample*, int32_t,
                             int32_t);

// Integers of samp_bit from samples with their noise, in one pass a chunk
// at a time, in integers where shifts give the same; a chunk that may hold
// clipped samples is made again as the doubles the clipped samples are
// counted from.
template <typename Source, typename Sample>
void toIntegersWithNoise(const FromSource<Source>& convert, NoisyKernel<Source, Sample> kernel,
                         ShiftKernel<Source, Sample> shift_kernel, const Source* source,
                         int count, double widen, const int32_t* noise, double noise_scale,
                         Sample* output, double weight, int samp_bit, ClipCount& clips) {
  constexpr int kChunk = 256;
  const IntegerRange range = integerRange(samp_bit);
  Shifts shifts{};
  const bool by_shifts =
      shift_kernel != nullptr && shiftsFor(widen, noise_scale, weight, shifts);
  double doubles[kChunk];
  for (int begin = 0; begin < count; begin += kChunk) {
    const int n = count - begin < kChunk ? count - begin : kChunk;
    const bool reached =
        by_shifts ? shift_kernel(source + begin, n, noise + begin, shifts, output + begin,
                                 static_cast<int32_t>(range.low), static_cast<int32_t>(range.high))
                  : kernel(source + begin, n, widen, noise + begin, noise_scale,
                           output + begin, weight, range.low, range.high);
    if (ZV_LIKELY(!mayHoldClips(reached, output + begin, n, range))) continue;
    convert.with_noise(source + begin, n, widen, noise + begin, noise_scale, doubles);
    countClips(doubles, n, weight, range.scale_low, range.scale_high, range.factor, clips);
  }
}

// The writer's format of samp_bit from samples with their noise: integers
// in one pass, floating point through chunks of doubles small enough to
// stay in the first-level cache.
template <typename Source>
void convertWithNoise(const FromSource<Source>& convert, const ByShifts<Source>* by_shifts,
                      const Source* source, int count, double widen, const int32_t* noise,
                      double noise_scale, void* output, int samp_bit, double weight,
                      ClipCount& clips) {
  switch (zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA)) {
    case ZV_SAMPLE_INT16:
      toIntegersWithNoise(convert, convert.to_int16_with_noise,
                          by_shifts != nullptr ? by_shifts->to_int16 : nullptr, source, count,
                          widen, noise, noise_scale, static_cast<int16_t*>(output), weight,
                          samp_bit, clips);
      return;
    case ZV_SAMPLE_INT32:
      toIntegersWithNoise(convert, convert.to_int32_with_noise,
                          by_shifts != nullptr ? by_shifts->to_int32 : nullptr, source, count,
                          widen, noise, noise_scale, static_cast<int32_t*>(output), weight,
                          samp_bit, clips);
      return;
    case ZV_SAMPLE_FLOAT:
    case ZV_SAMPLE_DOUBLE: break;
  }
  constexpr int kChunk = 256;
  double chunk[kChunk];
  const int output_bytes = zvSampleDataBytes(zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA));
  for (int begin = 0; begin < count; begin += kChunk) {
    const int n = count - begin < kChunk ? count - begin : kChunk;
    convert.with_noise(source + begin, n, widen, noise + begin, noise_scale, chunk);
    convertDoubles(chunk, n, static_cast<unsigned char*>(output) + begin * output_bytes,
                   samp_bit, weight, clips);
  }
}

}  // namespace

int convertSamplesDithered(const void* source, int source_samp_bit, int count,
                           const int32_t* noise, double noise_scale, void* output, int samp_bit,
                           double weight, ClipCount& clips) {
  if (source == nullptr || noise == nullptr || output == nullptr || count <= 0) return 0;
  const Converters& convert = converters();
  const double widen = 1.0 / normalizeFactor(source_samp_bit);
  switch (zvReaderSampleData(source_samp_bit)) {
    case ZV_SAMPLE_INT16:
      convertWithNoise(convert.from_int16, &convert.shifts_from_int16,
                       static_cast<const int16_t*>(source), count, widen, noise, noise_scale,
                       output, samp_bit, weight, clips);
      break;
    case ZV_SAMPLE_INT32:
      convertWithNoise(convert.from_int32, &convert.shifts_from_int32,
                       static_cast<const int32_t*>(source), count, widen, noise, noise_scale,
                       output, samp_bit, weight, clips);
      break;
    case ZV_SAMPLE_FLOAT:
    case ZV_SAMPLE_DOUBLE:
      convertWithNoise<double>(convert.from_doubles, nullptr, static_cast<const double*>(source),
                               count, 1.0, noise, noise_scale, output, samp_bit, weight, clips);
      break;
  }
  return count;
}

int zvDoubleToSampleData(const double* source, int count, void* output, int samp_bit,
                         double weight) {
  ClipCount ignored;
  return convertDoubles(source, count, output, samp_bit, weight, ignored);
}

bool useConversionKernels(ConversionKernels kernels) {
  if (!processorRuns(kernels)) return false;
  chosen_converters.store(kernels == ConversionKernels::kBest ? nullptr : convertersOf(kernels),
                          std::memory_order_relaxed);
  return true;
}
