/*
 * Computes an MD5 digest over bytes that arrive in pieces of any size. Whole 64-byte blocks are
 * hashed where they lie, and a remainder waits in pending_, its size being length_ modulo 64. Each
 * block goes through four rounds on a copy of the state, which is then added back. finish pads
 * through add and so changes the state: it comes once, after the last bytes.
 */
#include "plugins/flac/md5.h"

#include <bit>
#include <cstring>
#include <utility>

namespace zvflac {

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Built byte by byte, so neither the address's alignment nor the machine's byte order matters.
std::uint32_t wordAt(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// The four rounds' mixing functions.
struct F {
  static std::uint32_t mix(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return d ^ (b & (c ^ d));
  }
};
struct G {
  static std::uint32_t mix(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return c ^ (d & (b ^ c));
  }
};
struct H {
  static std::uint32_t mix(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};
struct I {
  static std::uint32_t mix(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return c ^ (b | ~d);
  }
};

// Sixteen steps of one round, written out so that every index and shift
// is a constant: Round's words are taken at start + step * stride.
template <typename Mix, int Round, int Start, int Stride, int S0, int S1, int S2, int S3>
void round16(std::uint32_t (&v)[4], const std::uint32_t* words) {
  constexpr int kShifts[4] = {S0, S1, S2, S3};
  // The four words change roles instead of moving: step 0 rewrites v[0] from v[1], v[2] and v[3],
  // step 1 rewrites v[3] from v[0], v[1] and v[2]. Sixteen steps bring the roles back to where
  // they began, ready for the next round. The comma fold keeps the steps in order, as each needs
  // the one before.
  [&]<int... Step>(std::integer_sequence<int, Step...>) {
    ((v[(64 - Step) % 4] =
          v[(65 - Step) % 4] +
          std::rotl(v[(64 - Step) % 4] +
                        Mix::mix(v[(65 - Step) % 4], v[(66 - Step) % 4], v[(67 - Step) % 4]) +
                        kSines[Round * 16 + Step] + words[(Start + Step * Stride) % 16],
                    kShifts[Step % 4])),
     ...);
  }
  (std::make_integer_sequence<int, 16>{});
}

}  // namespace

void Md5::addBlock(const std::uint8_t* block) noexcept {
  std::uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = wordAt(block + 4 * i);
  std::uint32_t v[4] = {state_[0], state_[1], state_[2], state_[3]};
  round16<F, 0, 0, 1, 7, 12, 17, 22>(v, words);
  round16<G, 1, 1, 5, 5, 9, 14, 20>(v, words);
  round16<H, 2, 5, 3, 4, 11, 16, 23>(v, words);
  round16<I, 3, 0, 7, 6, 10, 15, 21>(v, words);
  for (int i = 0; i < 4; ++i) state_[i] += v[i];
}

void Md5::add(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t used = length_ % 64;
  length_ += bytes.size();
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  if (used > 0) {
    const std::size_t taken = left < 64 - used ? left : 64 - used;
    std::memcpy(pending_ + used, at, taken);
    at += taken;
    left -= taken;
    used += taken;
    // Still short of a block: the bytes wait for the next call.
    if (used < 64) return;
    addBlock(pending_);
  }
  for (; left >= 64; left -= 64, at += 64) addBlock(at);
  std::memcpy(pending_, at, left);
}

void Md5::finish(std::uint8_t (&digest)[16]) noexcept {
  // Taken before the padding, which add counts into length_ too.
  const std::uint64_t bits = length_ * 8;
  static constexpr std::uint8_t kPad[64] = {0x80};
  // Padding ends 8 bytes short of a block, leaving room for the length. With 55 bytes used it is 1
  // byte, the 0x80 alone; with 56 it is 64, running into another block and using all of kPad.
  const std::size_t used = length_ % 64;
  add({kPad, used < 56 ? 56 - used : 120 - used});
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  add(tail);
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
}

}  // namespace zvflac
