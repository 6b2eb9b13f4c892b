// Conversion between doubles on a full scale of -1.0 to 1.0 and the
// plugins' data formats. These loops carry every sample of every file, so
// they are kept free of calls and of branches the compiler cannot turn
// into selects: they vectorise, and rounding stays exactly floor(v + 0.5).
#include "pluginio/sampleconvert.h"

#include <cstdint>
#include <cstring>

#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"

namespace {

// --- Doubles to samples ---

// Limits v to [low, high], the upper limit first. A NaN fails v < high and
// so ends at the upper limit. Both tests map onto min/max instructions.
template <typename Value>
inline Value clip(Value v, Value low, Value high) {
  v = v < high ? v : high;
  return v > low ? v : low;
}

// floor(v + 0.5) for a clipped v: truncation and a one-step correction
// give floor exactly over the 32-bit range, without the library call that
// would stop vectorisation. Kept in doubles until the one conversion at the
// end, so that every step maps onto a vector instruction.
inline double roundHalfUp(double v) {
  const double t = v + 0.5;
  const auto truncated = static_cast<double>(static_cast<int32_t>(t));
  return truncated - (truncated > t ? 1.0 : 0.0);
}

template <typename Sample>
void toIntegers(const double* source, int count, Sample* output, double weight, double low,
                double high) {
  for (int i = 0; i < count; ++i) {
    output[i] = static_cast<Sample>(
        static_cast<int32_t>(roundHalfUp(clip(source[i] * weight, low, high))));
  }
}

void toFloats(const double* source, int count, float* output, double weight) {
  for (int i = 0; i < count; ++i) {
    output[i] = clip(static_cast<float>(source[i] * weight), -1.0f, 1.0f);
  }
}

void toDoubles(const double* source, int count, double* output, double weight) {
  for (int i = 0; i < count; ++i) output[i] = clip(source[i] * weight, -1.0, 1.0);
}

// --- Samples to doubles ---

// Samples moved out of the caller's array per step of the backward walk.
constexpr int kWidenChunk = 256;

template <typename Sample>
void widenChunks(double* data, int count, double weight) {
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
                  static_cast<long>(chunk[i]));
        }
      }
    }
    double* widened = data + begin;
    for (int i = 0; i < n; ++i) widened[i] = chunk[i] * weight;
    end = begin;
  }
}

}  // namespace

void widen16InPlace(double* data, int count, double weight) {
  widenChunks<int16_t>(data, count, weight);
}

void widen32InPlace(double* data, int count, double weight) {
  widenChunks<int32_t>(data, count, weight);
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
  zvDebug(50, "zvGetDoubleNormalizeFactor", "factor = %f\n", factor);
  return factor;
}

int zvDoubleToSampleData(const double* source, int count, void* output, int samp_bit,
                         double weight) {
  if (source == nullptr || output == nullptr || count <= 0) return 0;
  if (samp_bit >= 64) {
    if (weight == 1.0) {
      std::memmove(output, source, sizeof(double) * static_cast<std::size_t>(count));
    } else {
      toDoubles(source, count, static_cast<double*>(output), weight);
    }
  } else if (samp_bit >= 33) {
    toFloats(source, count, static_cast<float*>(output), weight);
  } else if (samp_bit == 32) {
    toIntegers(source, count, static_cast<int32_t*>(output), weight, -2147483648.0,
               2147483647.0);
  } else if (samp_bit >= 24) {
    toIntegers(source, count, static_cast<int32_t*>(output), weight, -8388608.0, 8388607.0);
  } else {
    toIntegers(source, count, static_cast<int16_t*>(output), weight, -32768.0, 32767.0);
  }
  return count;
}
