// The processor's features as the platform layer reads them from the C
// library agree with what the processor itself says (CPUID, through the
// compiler's own test).
#include <gtest/gtest.h>

#include "runtime/platform.h"

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(ProcessorTest, FeaturesAreThoseTheProcessorReports) {
  __builtin_cpu_init();
  const struct {
    ProcessorFeature feature;
    bool reported;
  } cases[] = {
      {ProcessorFeature::kAvx2, __builtin_cpu_supports("avx2") != 0},
      {ProcessorFeature::kAvx512F, __builtin_cpu_supports("avx512f") != 0},
      {ProcessorFeature::kAvx512BW, __builtin_cpu_supports("avx512bw") != 0},
      {ProcessorFeature::kAvx512DQ, __builtin_cpu_supports("avx512dq") != 0},
      {ProcessorFeature::kAvx512VL, __builtin_cpu_supports("avx512vl") != 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.feature));
    EXPECT_EQ(platformProcessorHas(c.feature), c.reported);
  }
}
#else
TEST(ProcessorTest, NoX86FeaturesElsewhere) {
  EXPECT_FALSE(platformProcessorHas(ProcessorFeature::kAvx2));
  EXPECT_FALSE(platformProcessorHas(ProcessorFeature::kAvx512F));
}
#endif

}  // namespace
