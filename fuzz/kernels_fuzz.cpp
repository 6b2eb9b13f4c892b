// Arbitrary doubles (NaN, infinities, denormals, huge values) and weights
// through every conversion kernel the processor runs, each compared bit for
// bit with a plain loop that says what the conversion means, and the
// samples the integer limits change counted as that loop counts them.
//
// Input: byte 0 picks the sample width, then 8 bytes of weight, then the
// doubles.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "pluginio/pluginio.h"
#include "pluginio/sampleconvert.h"
#include "zv/sampledata.h"

namespace {

constexpr int kWidths[] = {8, 16, 24, 32, 33, 40, 64};

// Limited to [low, high]; NaN counts as the upper limit.
double clipped(double v, double low, double high) {
  if (std::isnan(v) || v >= high) return high;
  return v <= low ? low : v;
}

template <typename Sample>
std::vector<Sample> referenceIntegers(const std::vector<double>& in, double weight, double low,
                                      double high) {
  std::vector<Sample> out;
  for (double v : in)
    out.push_back(static_cast<Sample>(std::floor(clipped(v * weight, low, high) + 0.5)));
  return out;
}

// Floating point is never clipped: each value times the weight, rounded
// to the format, beyond full scale or not.
std::vector<float> referenceFloats(const std::vector<double>& in, double weight) {
  std::vector<float> out;
  for (double v : in) out.push_back(static_cast<float>(v * weight));
  return out;
}

std::vector<double> referenceDoubles(const std::vector<double>& in, double weight) {
  if (weight == 1.0) return in;  // copied as they are, NaN included
  std::vector<double> out;
  for (double v : in) out.push_back(v * weight);
  return out;
}

// The same bits. When value and weight are both NaN, the product keeps
// the payload of the operand the compiler put first: any NaN will do.
template <typename Sample>
bool same(Sample actual, Sample expected, double weight) {
  if (std::isnan(weight) && std::isnan(expected)) return std::isnan(actual);
  return std::memcmp(&actual, &expected, sizeof actual) == 0;
}

// The samples whose rounding lies beyond [low, high], and when there are
// any, the largest magnitude of all on the full scale -low.
ClipCount referenceClips(const std::vector<double>& in, double weight, double low, double high) {
  ClipCount clips;
  double peak = 0.0;
  for (double v : in) {
    const double scaled = v * weight;
    const double rounded = std::floor(scaled + 0.5);
    if (rounded > high || rounded < low) ++clips.samples;
    if (std::fabs(scaled) > peak) peak = std::fabs(scaled);
  }
  if (clips.samples > 0) clips.peak = peak / -low;
  return clips;
}

template <typename Sample>
void compare(const std::vector<double>& in, int width, double weight,
             const std::vector<Sample>& expected, const ClipCount& expected_clips = {}) {
  std::vector<Sample> out(in.size());
  ClipCount clips;
  fuzz::check(convertDoubles(in.data(), static_cast<int>(in.size()), out.data(), width, weight,
                             clips) == static_cast<int>(in.size()));
  for (std::size_t i = 0; i < in.size(); ++i) fuzz::check(same(out[i], expected[i], weight));
  fuzz::check(clips.samples == expected_clips.samples);
  fuzz::check(same(clips.peak, expected_clips.peak, 0.0));
}

// Integers limited to [low, high], and counted as clipped past the ends of
// the width's own scale, which are the same but for 8 to 15 bits: those
// are limited to int16_t's range only, their own limit being the writer's.
template <typename Sample>
void compareIntegers(const std::vector<double>& in, int width, double weight, double low,
                     double high, double scale_low, double scale_high) {
  compare(in, width, weight, referenceIntegers<Sample>(in, weight, low, high),
          referenceClips(in, weight, scale_low, scale_high));
}

template <typename Sample>
void compareIntegers(const std::vector<double>& in, int width, double weight, double low,
                     double high) {
  compareIntegers<Sample>(in, width, weight, low, high, low, high);
}

void checkNarrowing(const std::vector<double>& in, int width, double weight) {
  if (width >= 64) return compare(in, width, weight, referenceDoubles(in, weight));
  if (width >= 33) return compare(in, width, weight, referenceFloats(in, weight));
  if (width == 32)
    return compareIntegers<std::int32_t>(in, width, weight, -2147483648.0, 2147483647.0);
  if (width >= 24) return compareIntegers<std::int32_t>(in, width, weight, -8388608.0, 8388607.0);
  if (width >= 16) return compareIntegers<std::int16_t>(in, width, weight, -32768.0, 32767.0);
  compareIntegers<std::int16_t>(in, width, weight, -32768.0, 32767.0, -128.0, 127.0);
}

// The samples of the input's bytes, widened in place over their own area.
template <typename Sample>
void checkWidening(const std::uint8_t* bytes, std::size_t size, double weight,
                   void (*widen)(double*, int, double)) {
  const std::size_t count = size / sizeof(Sample);
  std::vector<Sample> samples(count);
  std::memcpy(samples.data(), bytes, count * sizeof(Sample));
  std::vector<double> area(count);
  std::memcpy(area.data(), samples.data(), count * sizeof(Sample));
  widen(area.data(), static_cast<int>(count), weight);
  for (std::size_t i = 0; i < count; ++i) {
    const double expected = samples[i] * weight;
    fuzz::check(std::memcmp(&area[i], &expected, sizeof expected) == 0);
  }
}

// A reader's integers through the one-pass conversion, against widening
// them as the read does and converting the doubles: the same bytes and the
// same clipped samples.
template <typename Sample>
void checkOnePass(const std::uint8_t* bytes, std::size_t size, int width, double weight) {
  const int source_bits = sizeof(Sample) == 2 ? 16 : 24;
  const double scale = sizeof(Sample) == 2 ? 1.0 / 32768.0 : 1.0 / 8388608.0;
  const std::size_t count = size / sizeof(Sample);
  std::vector<Sample> samples(count);
  std::memcpy(samples.data(), bytes, count * sizeof(Sample));
  std::vector<double> widened(count);
  for (std::size_t i = 0; i < count; ++i) widened[i] = samples[i] * scale;
  std::vector<double> expected(count), actual(count);  // room for any format
  ClipCount expected_clips, actual_clips;
  const int n = static_cast<int>(count);
  convertDoubles(widened.data(), n, expected.data(), width, weight, expected_clips);
  convertSamples(samples.data(), source_bits, n, actual.data(), width, weight, actual_clips);
  const std::size_t bytes_out =
      count * zvSampleDataBytes(zvWriterSampleData(width, ZV_PLUGIN_FLOAT_DATA));
  // NaN weights give NaNs whose payload may come from either operand.
  if (!std::isnan(weight)) fuzz::check(std::memcmp(expected.data(), actual.data(), bytes_out) == 0);
  fuzz::check(expected_clips.samples == actual_clips.samples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double weight = 0.0;
  if (size < 1 + 2 * sizeof weight) return 0;  // a weight and a sample at least
  const int width = kWidths[data[0] % (sizeof kWidths / sizeof kWidths[0])];
  std::memcpy(&weight, data + 1, sizeof weight);
  const std::uint8_t* rest = data + 1 + sizeof weight;
  const std::size_t rest_size = size - 1 - sizeof weight;
  std::vector<double> samples(rest_size / sizeof(double));
  std::memcpy(samples.data(), rest, samples.size() * sizeof(double));

  for (ConversionKernels kernels :
       {ConversionKernels::kBaseline, ConversionKernels::kAvx2, ConversionKernels::kAvx512}) {
    if (!useConversionKernels(kernels)) continue;
    checkNarrowing(samples, width, weight);
    checkOnePass<std::int16_t>(rest, rest_size, width, weight);
    checkOnePass<std::int32_t>(rest, rest_size, width, weight);
  }
  useConversionKernels(ConversionKernels::kBest);
  checkWidening<std::int16_t>(rest, rest_size, weight, widen16InPlace);
  checkWidening<std::int32_t>(rest, rest_size, weight, widen32InPlace);
  return 0;
}
