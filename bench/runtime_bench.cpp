// The costs that sit inside the sample loops and the path handling.
#include <benchmark/benchmark.h>

#include "runtime/diagnostics.h"
#include "runtime/text.h"

namespace {

// A trace above the debug level must cost one comparison: it stands inside
// the per-sample conversion loops.
void BM_DisabledTrace(benchmark::State& state) {
  zvSetDebugLevel(-1);
  double sample = 0.25;
  for (auto _ : state) {
    zvDebug(100, "writePluginDouble", "sample = %f\n", sample);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(BM_DisabledTrace);

void BM_LastSeparator(benchmark::State& state) {
  const char* path = "/usr/local/lib/zv/plugins/output_wav.so";
  for (auto _ : state) benchmark::DoNotOptimize(zvStrRChr(path, '/'));
}
BENCHMARK(BM_LastSeparator);

void BM_BoundedCopy(benchmark::State& state) {
  char buffer[256];
  const char* path = "/usr/local/lib/zv/plugins/output_wav.so";
  for (auto _ : state) benchmark::DoNotOptimize(zvStrCopy(buffer, sizeof buffer, path));
}
BENCHMARK(BM_BoundedCopy);

}  // namespace

BENCHMARK_MAIN();
