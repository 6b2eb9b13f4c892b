// The conversion stage's pieces on one block of the player's default size
// (1024 samples, 512 stereo frames): dither, fades, mixing and resampling,
// beside a plain copy of the same doubles; and the loudness meter's two
// halves, libebur128's loudness and range and the true peak, on the same
// block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/dither.h"
#include "convert/fade.h"
#include "convert/loudness.h"
#include "convert/mixer.h"
#include "convert/plan.h"
#include "convert/truepeak.h"

namespace {

// Each benchmark builds its input and the Dither, Mixer or Stage it needs ahead of the timed loop,
// so that the loop holds just the work done per block. After the loop, setCounters turns the
// iteration count into a rate of input samples. Output pointers go through DoNotOptimize so that
// the compiler keeps the work behind them.
constexpr int kFrames = 512;

std::vector<double> testSignal(int count) {
  std::vector<double> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[i] = 0.5 * std::sin(0.01 * i);
  return samples;
}

void setCounters(benchmark::State& state, int samples) {
  state.SetItemsProcessed(state.iterations() * samples);
}

void BM_Copy(benchmark::State& state) {
  const std::vector<double> in = testSignal(2 * kFrames);
  std::vector<double> out(in.size());
  for (auto _ : state) {
    std::copy(in.begin(), in.end(), out.begin());
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_Copy);

void BM_Dither(benchmark::State& state) {
  std::vector<double> samples = testSignal(2 * kFrames);
  zvconvert::Dither dither(1.0 / 32768.0);
  for (auto _ : state) {
    // Works in place on the last pass's output, so the noise piles up in samples; the amount of
    // work stays the same.
    dither.apply(samples.data(), static_cast<long>(samples.size()));
    benchmark::DoNotOptimize(samples.data());
  }
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_Dither);

// A stereo block inside a fade (range(0) 1), where every frame takes its
// cosine, and one past it (0), which the fade leaves alone.
void BM_Fade(benchmark::State& state) {
  std::vector<double> samples = testSignal(2 * kFrames);
  const zvconvert::Fade fade(100 * kFrames, 0, 1000 * kFrames);
  const std::int64_t first = state.range(0) == 1 ? 0 : 200 * kFrames;
  for (auto _ : state) {
    fade.apply(samples, 2, first);
    benchmark::DoNotOptimize(samples.data());
  }
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_Fade)->Arg(1)->Arg(0);

// range(0) → range(1) channels.
void BM_Mix(benchmark::State& state) {
  const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
  const std::vector<double> in = testSignal(from * kFrames);
  std::vector<double> out(static_cast<std::size_t>(to) * kFrames);
  const zvconvert::Mixer mixer(from, to);
  for (auto _ : state) {
    mixer.mix(in.data(), kFrames, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state, from * kFrames);
}
BENCHMARK(BM_Mix)->Args({2, 1})->Args({1, 2})->Args({6, 2});

// A stereo block through the whole stage at 44.1 to 48 kHz.
void BM_Resample(benchmark::State& state) {
  zvconvert::Stage stage;
  std::string why;
  if (!stage.configure(zvconvert::planRoute({16, 2, 44100}, {16, 2, 48000}, 1.0, false), kFrames,
                       &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<double> signal = testSignal(2 * kFrames);
  std::vector<double> block(signal.size());
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), block.begin());
    stage.feed(block);
    for (auto part = stage.next(); !part.empty(); part = stage.next())
      benchmark::DoNotOptimize(part.data());
  }
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_Resample);

}  // namespace

void BM_TruePeak(benchmark::State& state) {
  const std::vector<double> in = testSignal(2 * kFrames);
  zvconvert::TruePeak peak(2, 44100.0);
  for (auto _ : state) peak.add(in);
  benchmark::DoNotOptimize(peak.truePeak());
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_TruePeak);

// Integrated loudness and range, without the peaks.
void BM_Loudness(benchmark::State& state) {
  if (!zvconvert::loudnessAvailable(nullptr)) return state.SkipWithError("no libebur128");
  const std::vector<double> in = testSignal(2 * kFrames);
  zvconvert::LoudnessMeter meter(2, 44100.0, zvconvert::kMeterLoudness, false);
  for (auto _ : state) meter.add(in);
  benchmark::DoNotOptimize(meter.result());
  setCounters(state, 2 * kFrames);
}
BENCHMARK(BM_Loudness);

BENCHMARK_MAIN();
