// MD5, for the signature of a FLAC stream's samples: the stream's parts
// are encoded apart, but its signature is of the samples of all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zvflac {

class Md5 {
 public:
  void add(std::span<const std::uint8_t> bytes) noexcept;
  // The digest of everything added; the hash is spent.
  void finish(std::uint8_t (&digest)[16]) noexcept;

 private:
  void addBlock(const std::uint8_t* block) noexcept;

  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint64_t length_ = 0;
  std::uint8_t pending_[64] = {};
};

}  // namespace zvflac
