// The conversion kernels of the sample path, each beside a plain copy of
// the same bytes: widening a reader's 16- and 32-bit samples to doubles in
// place, and converting doubles into every writer format. One block is
// what the writer converts per call (4096 samples, as many as the default
// work buffer holds at 16 bits); the whole write adds the plugin calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "plugin/hostdata.h"
#include "pluginio/pluginio.h"
#include "pluginio/sampleconvert.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"

namespace {

constexpr int kBlock = 4096;

// Doubles around the full scale, some beyond it, so that the integer
// formats' clipping is exercised as it is by a gain.
std::vector<double> testSignal(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.1, 1.1);
  std::vector<double> samples(static_cast<std::size_t>(count));
  for (double& sample : samples) sample = value(random);
  return samples;
}

void setCounters(benchmark::State& state, int count, std::size_t bytes_per_sample) {
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(bytes_per_sample));
}

// A plain copy of count samples of the given width: the yardstick.
void BM_Copy(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> from(bytes * kBlock, 1), to(bytes * kBlock);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, bytes);
}
BENCHMARK(BM_Copy)->ArgName("bytes")->Arg(2)->Arg(4)->Arg(8);

// --- Doubles to the writer's format ---

// The second argument 1 takes the baseline kernels, as a processor
// without AVX2 would.
void BM_DoubleToSampleData(benchmark::State& state) {
  zvSetDebugLevel(-1);
  const int samp_bit = static_cast<int>(state.range(0));
  if (!useConversionKernels(state.range(1) != 0 ? ConversionKernels::kBaseline
                                                : ConversionKernels::kBest)) {
    state.SkipWithError("kernels not available");
    return;
  }
  const std::vector<double> source = testSignal(kBlock);
  std::vector<double> output(kBlock);  // room for the widest format
  const double weight = 0.8 * zvGetDoubleNormalizeFactor(samp_bit);
  for (auto _ : state) {
    zvDoubleToSampleData(source.data(), kBlock, output.data(), samp_bit, weight);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, sizeof(double));
  useConversionKernels(ConversionKernels::kBest);
}
BENCHMARK(BM_DoubleToSampleData)
    ->ArgNames({"samp_bit", "baseline"})
    ->ArgsProduct({{16, 24, 32, 33, 64}, {0, 1}});

// 64 bits at weight 1.0 is a plain copy.
void BM_DoubleToSampleDataUnweighted64(benchmark::State& state) {
  const std::vector<double> source = testSignal(kBlock);
  std::vector<double> output(kBlock);
  for (auto _ : state) {
    zvDoubleToSampleData(source.data(), kBlock, output.data(), 64, 1.0);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, sizeof(double));
}
BENCHMARK(BM_DoubleToSampleDataUnweighted64);

// --- A reader's samples straight to the writer's format ---

// 16-bit samples to 16 bits in one pass, for each set of kernels (first
// argument: 0 the best, 1 baseline, 2 AVX2, 3 AVX-512) at a gain of 0.5,
// which floats give exactly, and of 1/sqrt(2), which they do not (second
// argument 1), beside the two passes through doubles the same block would
// otherwise take.
void BM_ConvertSamples16(benchmark::State& state) {
  zvSetDebugLevel(-1);
  constexpr ConversionKernels kSets[] = {ConversionKernels::kBest, ConversionKernels::kBaseline,
                                         ConversionKernels::kAvx2, ConversionKernels::kAvx512};
  if (!useConversionKernels(kSets[state.range(0)])) {
    state.SkipWithError("kernels not available");
    return;
  }
  std::mt19937 random(5);
  std::vector<int16_t> source(kBlock);
  for (int16_t& sample : source) sample = static_cast<int16_t>(random());
  std::vector<int16_t> output(kBlock);
  const double gain = state.range(1) == 0 ? 0.5 : 0.7071067811865476;
  ClipCount clips;
  for (auto _ : state) {
    convertSamples(source.data(), 16, kBlock, output.data(), 16, gain * 32768.0, clips);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, sizeof(int16_t));
  useConversionKernels(ConversionKernels::kBest);
}
BENCHMARK(BM_ConvertSamples16)->ArgNames({"set", "inexact"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_WidenThenConvert16(benchmark::State& state) {
  zvSetDebugLevel(-1);
  std::mt19937 random(5);
  std::vector<int16_t> source(kBlock);
  for (int16_t& sample : source) sample = static_cast<int16_t>(random());
  std::vector<double> block(kBlock);
  std::vector<int16_t> output(kBlock);
  for (auto _ : state) {
    std::memcpy(block.data(), source.data(), sizeof(int16_t) * kBlock);
    widen16InPlace(block.data(), kBlock, 1.0 / 32768.0);
    zvDoubleToSampleData(block.data(), kBlock, output.data(), 16, 0.5 * 32768.0);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, sizeof(int16_t));
}
BENCHMARK(BM_WidenThenConvert16);

// --- A reader's samples to doubles, in place ---

// Each pass widens what the previous one left: any bit pattern is a valid
// sample, and the work does not depend on the values.
template <typename Sample>
void BM_WidenInPlace(benchmark::State& state) {
  zvSetDebugLevel(-1);
  std::vector<double> data(kBlock);
  std::mt19937 random(3);
  auto* samples = reinterpret_cast<unsigned char*>(data.data());
  for (std::size_t i = 0; i < data.size() * sizeof(double); ++i) {
    samples[i] = static_cast<unsigned char>(random());
  }
  for (auto _ : state) {
    if constexpr (sizeof(Sample) == 2) {
      widen16InPlace(data.data(), kBlock, 1.0 / 32768.0);
    } else {
      widen32InPlace(data.data(), kBlock, 1.0 / 8388608.0);
    }
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, kBlock, sizeof(double));
}
BENCHMARK(BM_WidenInPlace<int16_t>)->Name("BM_Widen16InPlace");
BENCHMARK(BM_WidenInPlace<int32_t>)->Name("BM_Widen32InPlace");

// --- The whole write, plugin calls included ---

int takeAll(void*, const void*, int length) { return length; }
int sixteenBits(void*, int* samp_bit) {
  *samp_bit = 16;
  return ZV_TRUE;
}
void* theInstance(const char*) {
  static int instance;
  return &instance;
}
int keepInstance(void*) { return ZV_TRUE; }

void BM_WritePluginDoubleWeighted16(benchmark::State& state) {
  zvSetDebugLevel(-1);
  zvIoPluginRec rec{};
  rec.head.plugin_type = ZV_PLUGIN_TYPE_OUTPUT;
  rec.head.init_instance = theInstance;
  rec.head.free_instance = keepInstance;
  rec.get_samp_bit = sixteenBits;
  rec.output.write = takeAll;
  zvPluginHost host{};
  zvPlugin plugin{&host, &rec.head, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  const int count = static_cast<int>(state.range(0));
  const std::vector<double> source = testSignal(count);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zvWritePluginDoubleWeighted(&plugin, source.data(), count, 0.8));
  }
  setCounters(state, count, sizeof(double));
  zvFreePluginInstance(&plugin);
  xzvFree(host.buffer);
}
BENCHMARK(BM_WritePluginDoubleWeighted16)->ArgName("samples")->Arg(kBlock)->Arg(16 * kBlock);

}  // namespace

BENCHMARK_MAIN();
