#include "plugins/common/packed24.h"

#if defined(__GNUC__) && defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
// The C library's record of the processor's features, read without CPUID.
// Its header names its results _Bool, which GCC takes in C++ and clang
// does not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

namespace zvplug {

namespace {

constexpr std::int32_t kHighest = (1 << 23) - 1;
constexpr std::int32_t kLowest = -kHighest - 1;

void unpackFrom(const unsigned char* raw, std::int32_t* out, std::size_t begin,
                std::size_t count) noexcept {
  for (std::size_t i = begin; i < count; ++i) {
    const unsigned char* b = raw + 3 * i;
    const std::uint32_t high = static_cast<std::uint32_t>(b[0]) << 8 |
                               static_cast<std::uint32_t>(b[1]) << 16 |
                               static_cast<std::uint32_t>(b[2]) << 24;
    out[i] = static_cast<std::int32_t>(high) >> 8;
  }
}

void packFrom(const std::int32_t* in, unsigned char* out, std::size_t begin,
              std::size_t count) noexcept {
  for (std::size_t i = begin; i < count; ++i) {
    const std::int32_t v = in[i] < kLowest ? kLowest : in[i] > kHighest ? kHighest : in[i];
    const auto bits = static_cast<std::uint32_t>(v);
    out[3 * i] = static_cast<unsigned char>(bits);
    out[3 * i + 1] = static_cast<unsigned char>(bits >> 8);
    out[3 * i + 2] = static_cast<unsigned char>(bits >> 16);
  }
}

#if defined(__GNUC__) && defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
#define ZV_PACKED24_AVX2 1

// Eight samples a step, four in each 128-bit lane: each lane loads 16
// bytes for the 12 of its samples, so a step reads, or writes, 4 bytes past
// its 24. Steps stop while those bytes are still the block's.
inline bool roomForStep(std::size_t i, std::size_t count) { return 3 * i + 28 <= 3 * count; }

__attribute__((target("avx2"))) std::size_t unpackAvx2(const unsigned char* raw,
                                                       std::int32_t* out,
                                                       std::size_t count) noexcept {
  // Each sample's bytes into the top three of its 32 bits, then shifted
  // down with the sign.
  const __m256i order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,
                                         -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  std::size_t i = 0;
  for (; roomForStep(i, count); i += 8) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i + 12));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_srai_epi32(_mm256_shuffle_epi8(both, order), 8));
  }
  return i;
}

__attribute__((target("avx2"))) std::size_t packAvx2(const std::int32_t* in, unsigned char* out,
                                                     std::size_t count) noexcept {
  // The low three bytes of each sample, packed to the front of each lane.
  const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i lowest = _mm256_set1_epi32(kLowest);
  const __m256i highest = _mm256_set1_epi32(kHighest);
  std::size_t i = 0;
  for (; roomForStep(i, count); i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    v = _mm256_min_epi32(_mm256_max_epi32(v, lowest), highest);
    const __m256i packed = _mm256_shuffle_epi8(v, order);
    // The second lane's store writes over the first's 4 spare bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 12),
                     _mm256_extracti128_si256(packed, 1));
  }
  return i;
}
#endif

}  // namespace

void unpack24(const unsigned char* raw, std::int32_t* out, std::size_t count) noexcept {
  std::size_t done = 0;
#if defined(ZV_PACKED24_AVX2)
  if (CPU_FEATURE_ACTIVE(AVX2)) done = unpackAvx2(raw, out, count);
#endif
  unpackFrom(raw, out, done, count);
}

void pack24(const std::int32_t* in, unsigned char* out, std::size_t count) noexcept {
  std::size_t done = 0;
#if defined(ZV_PACKED24_AVX2)
  if (CPU_FEATURE_ACTIVE(AVX2)) done = packAvx2(in, out, count);
#endif
  packFrom(in, out, done, count);
}

}  // namespace zvplug
