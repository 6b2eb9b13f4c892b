#include "plugins/flac/flacframe.h"

#include <array>
#include <cstring>

namespace zvflac {

namespace {

// CRC-8 over x^8 + x^2 + x + 1, and CRC-16 over x^16 + x^15 + x^2 + 1,
// both most significant bit first. The CRC-16 goes eight bytes a step
// through eight tables: most of a frame's bytes pass through it.
constexpr std::array<std::uint8_t, 256> kCrc8 = [] {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    table[byte] = crc;
  }
  return table;
}();

constexpr std::array<std::array<std::uint16_t, 256>, 8> kCrc16 = [] {
  std::array<std::array<std::uint16_t, 256>, 8> tables{};
  for (int byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    tables[0][byte] = crc;
  }
  for (std::size_t t = 1; t < 8; ++t) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::uint16_t before = tables[t - 1][byte];
      tables[t][byte] = static_cast<std::uint16_t>((before << 8) ^ tables[0][before >> 8]);
    }
  }
  return tables;
}();

// How many bytes the number takes in FLAC's UTF-8-like coding.
std::size_t codedLength(std::uint32_t number) {
  if (number < 0x80) return 1;
  std::size_t length = 2;
  for (std::uint32_t limit = 0x800; length < 6 && number >= limit; limit <<= 5) ++length;
  return length;
}

std::size_t codeNumber(std::uint32_t number, std::uint8_t* out) {
  const std::size_t length = codedLength(number);
  if (length == 1) {
    out[0] = static_cast<std::uint8_t>(number);
    return 1;
  }
  for (std::size_t i = length - 1; i > 0; --i, number >>= 6)
    out[i] = static_cast<std::uint8_t>(0x80 | (number & 0x3F));
  const auto lead = static_cast<std::uint8_t>(0xFF00 >> length);
  out[0] = static_cast<std::uint8_t>(lead | number);
  return length;
}

// The coded number's length from its first byte; 0 when the byte starts
// none of a frame number (up to 31 bits, six bytes).
std::size_t codedLengthAt(std::uint8_t first) {
  if (first < 0x80) return 1;
  for (std::size_t length = 2; length <= 6; ++length) {
    const auto lead = static_cast<std::uint8_t>(0xFF00 >> length);
    const auto mask = static_cast<std::uint8_t>(0xFF00 >> (length + 1));
    if ((first & mask) == lead) return length;
  }
  return 0;
}

// Bytes after the number that the block-size and rate codes call for.
std::size_t extraHeaderBytes(std::uint8_t codes) {
  const int block = codes >> 4;
  const int rate = codes & 0x0F;
  const std::size_t block_bytes = block == 6 ? 1 : block == 7 ? 2 : 0;
  const std::size_t rate_bytes = rate == 12 ? 1 : rate == 13 || rate == 14 ? 2 : 0;
  return block_bytes + rate_bytes;
}

}  // namespace

std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc) noexcept {
  for (const std::uint8_t byte : bytes) crc = kCrc8[crc ^ byte];
  return crc;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) noexcept {
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    crc =
        static_cast<std::uint16_t>(kCrc16[7][at[0] ^ (crc >> 8)] ^ kCrc16[6][at[1] ^ (crc & 0xFF)] ^
                                   kCrc16[5][at[2]] ^ kCrc16[4][at[3]] ^ kCrc16[3][at[4]] ^
                                   kCrc16[2][at[5]] ^ kCrc16[1][at[6]] ^ kCrc16[0][at[7]]);
  }
  for (; left > 0; --left, ++at)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16[0][(crc >> 8) ^ *at]);
  return crc;
}

std::size_t renumberFrame(std::span<const std::uint8_t> frame, std::uint32_t number,
                          std::span<std::uint8_t> out) noexcept {
  // Sync code and the fixed-size blocking bit, two bytes of codes, the
  // number, the extra bytes, the CRC-8; at the end the CRC-16.
  constexpr std::size_t kCodes = 4;
  if (frame.size() < kCodes + 1 + 1 + 2 || frame[0] != 0xFF || frame[1] != 0xF8) return 0;
  const std::size_t old_length = codedLengthAt(frame[kCodes]);
  const std::size_t extra = extraHeaderBytes(frame[2]);
  const std::size_t old_header = kCodes + old_length + extra;
  if (old_length == 0 || old_header + 1 + 2 > frame.size() || number >= 0x80000000u) return 0;
  const std::size_t body = frame.size() - old_header - 1 - 2;
  const std::size_t new_header = kCodes + codedLength(number) + extra;
  const std::size_t size = new_header + 1 + body + 2;
  if (size > out.size()) return 0;
  std::memcpy(out.data(), frame.data(), kCodes);
  codeNumber(number, out.data() + kCodes);
  std::memcpy(out.data() + new_header - extra, frame.data() + old_header - extra, extra);
  out[new_header] = crc8(out.first(new_header));
  std::memcpy(out.data() + new_header + 1, frame.data() + old_header + 1, body);
  const std::uint16_t crc = crc16(out.first(size - 2));
  out[size - 2] = static_cast<std::uint8_t>(crc >> 8);
  out[size - 1] = static_cast<std::uint8_t>(crc);
  return size;
}

}  // namespace zvflac
