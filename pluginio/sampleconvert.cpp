// Conversion between doubles on a full scale of -1.0 to 1.0 and the
// plugins' data formats. These loops carry every sample of every file, so
// they are kept free of calls and of branches the compiler cannot turn
// into selects: they vectorise, and rounding stays exactly floor(v + 0.5).
// Integers are clipped to their range, and the clipped samples counted;
// floating point keeps what lies beyond full scale, since float files hold
// overs on purpose.
#include "pluginio/sampleconvert.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"
#include "zv/sampledata.h"

// The kernels are written once, as templates that are always inlined, and
// compiled twice: for the baseline instruction set and for AVX2, which has
// a floor instruction and twice the lanes. The first conversion picks the
// set the processor runs.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZV_CONVERT_AVX2 1
#define ZV_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ZV_CONVERT_AVX2 0
#endif
#define ZV_KERNEL inline __attribute__((always_inline))

namespace {

// --- Doubles to samples ---

// The value, hidden from the optimiser. Without it GCC folds the constant
// limits through the clipping selects into a cascade of blends several
// times slower than the min and max it should be.
template <typename Value>
ZV_KERNEL Value opaque(Value value) {
#if ZV_CONVERT_AVX2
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
template <bool kFloorInstruction, typename Sample>
ZV_KERNEL bool toIntegers(const double* source, int count, Sample* output, double weight,
                          double low, double high) {
  const auto low_sample = static_cast<Sample>(low);
  const auto high_sample = static_cast<Sample>(high);
  low = opaque(low);
  high = opaque(high);
  for (int i = 0; i < count; ++i) {
    output[i] = static_cast<Sample>(static_cast<int32_t>(
        roundHalfUp<kFloorInstruction>(clip(source[i] * weight, low, high))));
  }
  return reachesLimits(output, count, low_sample, high_sample);
}

ZV_KERNEL void toFloats(const double* source, int count, float* output, double weight) {
  for (int i = 0; i < count; ++i) output[i] = static_cast<float>(source[i] * weight);
}

ZV_KERNEL void toDoubles(const double* source, int count, double* output, double weight) {
  for (int i = 0; i < count; ++i) output[i] = source[i] * weight;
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
    if constexpr (sizeof(Sample) == 4) {
      if (ZV_UNLIKELY(100 <= zv_debug_level)) {
        for (int i = n - 1; i >= 0; --i) {
          zvDebug(100, "readPluginShift", "ldata[%ld] = %ld\n", static_cast<long>(begin + i),
                  static_cast<long>(chunk[i]));  // fixed text, sic: as designed
        }
      }
    }
    double* widened = data + begin;
    for (int i = 0; i < n; ++i) widened[i] = chunk[i] * weight;
    end = begin;
  }
}

// One instruction set's conversions.
struct Converters {
  bool (*to_int16)(const double*, int, int16_t*, double, double, double);
  bool (*to_int32)(const double*, int, int32_t*, double, double, double);
  void (*to_floats)(const double*, int, float*, double);
  void (*to_doubles)(const double*, int, double*, double);
  void (*widen16)(double*, int, double);
  void (*widen32)(double*, int, double);
};

bool baselineToInt16(const double* source, int count, int16_t* output, double weight,
                        double low, double high) {
  return toIntegers<false>(source, count, output, weight, low, high);
}
bool baselineToInt32(const double* source, int count, int32_t* output, double weight,
                        double low, double high) {
  return toIntegers<false>(source, count, output, weight, low, high);
}
void baselineToFloats(const double* source, int count, float* output, double weight) {
  toFloats(source, count, output, weight);
}
void baselineToDoubles(const double* source, int count, double* output, double weight) {
  toDoubles(source, count, output, weight);
}
void baselineWiden16(double* data, int count, double weight) {
  widenChunks<int16_t>(data, count, weight);
}
void baselineWiden32(double* data, int count, double weight) {
  widenChunks<int32_t>(data, count, weight);
}
constexpr Converters kBaseline{baselineToInt16,   baselineToInt32, baselineToFloats,
                               baselineToDoubles, baselineWiden16, baselineWiden32};

#if ZV_CONVERT_AVX2
ZV_TARGET_AVX2 bool avx2ToInt16(const double* source, int count, int16_t* output,
                                   double weight, double low, double high) {
  return toIntegers<true>(source, count, output, weight, low, high);
}
ZV_TARGET_AVX2 bool avx2ToInt32(const double* source, int count, int32_t* output,
                                   double weight, double low, double high) {
  return toIntegers<true>(source, count, output, weight, low, high);
}
ZV_TARGET_AVX2 void avx2ToFloats(const double* source, int count, float* output, double weight) {
  toFloats(source, count, output, weight);
}
ZV_TARGET_AVX2 void avx2ToDoubles(const double* source, int count, double* output,
                                  double weight) {
  toDoubles(source, count, output, weight);
}
ZV_TARGET_AVX2 void avx2Widen16(double* data, int count, double weight) {
  widenChunks<int16_t>(data, count, weight);
}
ZV_TARGET_AVX2 void avx2Widen32(double* data, int count, double weight) {
  widenChunks<int32_t>(data, count, weight);
}
constexpr Converters kAvx2{avx2ToInt16,   avx2ToInt32, avx2ToFloats,
                           avx2ToDoubles, avx2Widen16, avx2Widen32};
#endif

bool processorHasAvx2() {
#if ZV_CONVERT_AVX2
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

// Null until the first conversion chooses.
std::atomic<const Converters*> chosen_converters{nullptr};

const Converters& converters() {
  const Converters* chosen = chosen_converters.load(std::memory_order_relaxed);
  if (ZV_UNLIKELY(chosen == nullptr)) {
#if ZV_CONVERT_AVX2
    chosen = processorHasAvx2() ? &kAvx2 : &kBaseline;
#else
    chosen = &kBaseline;
#endif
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

double zvGetDoubleNormalizeFactor(int samp_bit) {
  double factor = 1.0;
  if (samp_bit >= 8 && samp_bit < 16) {
    factor = 128.0;
  } else if (samp_bit >= 16 && samp_bit < 24) {
    factor = 32768.0;
  } else if (samp_bit >= 24 && samp_bit < 32) {
    factor = 8388608.0;
  } else if (samp_bit == 32) {
    factor = 2147483648.0;
  }
  zvDebug(50, "zvGetDoubleNormalizeFactor", "factor = %f\n", factor);  // fixed text
  return factor;
}

namespace {

// The samples of a block whose rounding lies beyond [low, high], with the
// block's largest magnitude, added to clips on the full scale factor. Only
// for a block that reached a limit, so a plain loop.
void countClips(const double* source, int count, double weight, double low, double high,
                double factor, ClipCount& clips) {
  int64_t clipped = 0;
  double peak = 0.0;
  for (int i = 0; i < count; ++i) {
    const double v = source[i] * weight;
    if (v >= high + 0.5 || v < low - 0.5) ++clipped;
    const double magnitude = __builtin_fabs(v);
    if (magnitude > peak) peak = magnitude;
  }
  // A sample may end on a limit without being changed (NaN does too).
  if (clipped == 0) return;
  clips.samples += clipped;
  if (peak / factor > clips.peak) clips.peak = peak / factor;
}

// Integers of full scale factor, limited to [-factor, factor - 1]; the
// clipped samples are added to clips.
template <typename Sample, typename Kernel>
void toIntegerFormat(Kernel kernel, const double* source, int count, Sample* output,
                     double weight, double factor, ClipCount& clips) {
  const double low = -factor;
  const double high = factor - 1.0;
  if (ZV_UNLIKELY(kernel(source, count, output, weight, low, high)))
    countClips(source, count, weight, low, high, factor, clips);
}

// The full scale of an integer width: what zvGetDoubleNormalizeFactor
// gives, without its trace; below 8 bits, which it does not scale, the
// 16-bit range.
double integerScale(int samp_bit) {
  if (samp_bit >= 8 && samp_bit < 16) return 128.0;
  if (samp_bit < 24) return 32768.0;
  if (samp_bit < 32) return 8388608.0;
  return 2147483648.0;
}

}  // namespace

int convertDoubles(const double* source, int count, void* output, int samp_bit, double weight,
                   ClipCount& clips) {
  if (source == nullptr || output == nullptr || count <= 0) return 0;
  const Converters& convert = converters();
  // samp_bit is the writer's after the host's substitution: 33 means floats.
  switch (zvWriterSampleData(samp_bit, ZV_PLUGIN_FLOAT_DATA)) {
    case ZV_SAMPLE_DOUBLE:
      if (weight == 1.0) {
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
                      integerScale(samp_bit), clips);
      break;
    case ZV_SAMPLE_INT16:
      toIntegerFormat(convert.to_int16, source, count, static_cast<int16_t*>(output), weight,
                      integerScale(samp_bit), clips);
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
  switch (kernels) {
    case ConversionKernels::kBest:
      chosen_converters.store(nullptr, std::memory_order_relaxed);
      return true;
    case ConversionKernels::kBaseline:
      chosen_converters.store(&kBaseline, std::memory_order_relaxed);
      return true;
    case ConversionKernels::kAvx2:
#if ZV_CONVERT_AVX2
      if (processorHasAvx2()) {
        chosen_converters.store(&kAvx2, std::memory_order_relaxed);
        return true;
      }
#endif
      return false;
  }
  return false;
}
