// The pieces the FLAC writer joins its parts with: frames renumbered with
// their checks made again, and the signature of the samples.
#include "plugins/flac/flacframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/flac/md5.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The catalogue's check values over "123456789": CRC-8/SMBUS and
// CRC-16/UMTS are FLAC's two checks.
TEST(FlacChecks, CatalogueCheckValues) {
  const Bytes digits = bytesOf("123456789");
  EXPECT_EQ(zvflac::crc8(digits), 0xF4);
  EXPECT_EQ(zvflac::crc16(digits), 0xFEE8);
}

// The eight-byte steps give what one byte at a time gives, at every
// length and from any start.
TEST(FlacChecks, Crc16OfAnyLengthMatchesTheBitwiseCheck) {
  Bytes bytes(301);
  std::uint32_t seed = 7;
  for (auto& byte : bytes)
    byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  for (std::size_t length = 0; length <= bytes.size(); length += 7) {
    std::uint16_t bitwise = 0;
    for (std::size_t i = 0; i < length; ++i) {
      bitwise = static_cast<std::uint16_t>(bitwise ^ (bytes[i] << 8));
      for (int bit = 0; bit < 8; ++bit)
        bitwise = static_cast<std::uint16_t>((bitwise & 0x8000) != 0 ? (bitwise << 1) ^ 0x8005
                                                                     : bitwise << 1);
    }
    EXPECT_EQ(zvflac::crc16({bytes.data(), length}), bitwise) << length << " bytes";
  }
}

// A frame as libFLAC lays one out: sync and fixed blocking, block-size
// code 7 (16 bits follow the number) and rate code 12 (8 bits follow),
// the channel and width byte, the number, the extra bytes, the CRC-8, a
// body and the CRC-16.
Bytes frameWith(const Bytes& number, const Bytes& body) {
  Bytes frame;
  frame.reserve(number.size() + body.size() + 10);
  for (std::uint8_t head : {0xFF, 0xF8, 0x7C, 0x18}) frame.push_back(head);
  frame.insert(frame.end(), number.begin(), number.end());
  for (std::uint8_t extra : {0x0F, 0xFF, 0x2C}) frame.push_back(extra);
  frame.push_back(zvflac::crc8(frame));
  frame.insert(frame.end(), body.begin(), body.end());
  const std::uint16_t crc = zvflac::crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc));
  return frame;
}

// The number's bytes in FLAC's coding, worked out from its bits.
Bytes codedNumber(std::uint32_t number) {
  if (number < 0x80) return {static_cast<std::uint8_t>(number)};
  int length = 2;
  while (length < 6 && number >= (1u << (5 * length + 1))) ++length;
  Bytes coded(static_cast<std::size_t>(length));
  for (int i = length - 1; i > 0; --i, number >>= 6)
    coded[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 | (number & 0x3F));
  coded[0] = static_cast<std::uint8_t>((0xFF00 >> length) | number);
  return coded;
}

TEST(FlacFrames, RenumberedFrameKeepsItsBodyAndChecksOut) {
  const Bytes body = bytesOf("subframes of some block, any bytes at all");
  // Each side of every step in the coded number's length.
  for (const std::uint32_t number : {0u, 1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u,
                                     0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) {
    for (const std::uint32_t before : {0u, 0x123456u}) {
      const Bytes frame = frameWith(codedNumber(before), body);
      Bytes out(frame.size() + zvflac::kMostNumberGrowth);
      const std::size_t size = zvflac::renumberFrame(frame, number, out);
      out.resize(size);
      EXPECT_EQ(out, frameWith(codedNumber(number), body)) << before << " to " << number;
    }
  }
}

TEST(FlacFrames, WhatIsNoFrameOfFixedBlocksIsRefused) {
  const Bytes good = frameWith({0x05}, bytesOf("body"));
  Bytes out(good.size() + zvflac::kMostNumberGrowth);
  ASSERT_GT(zvflac::renumberFrame(good, 9, out), 0u);
  Bytes variable = good;
  variable[1] = 0xF9;  // numbered by samples, not blocks
  Bytes no_sync = good;
  no_sync[0] = 0xFE;
  Bytes bad_number = good;
  bad_number[4] = 0xFF;  // no coded number starts so
  const Bytes cut(good.begin(), good.begin() + 7);
  for (const Bytes& frame : {variable, no_sync, bad_number, cut})
    EXPECT_EQ(zvflac::renumberFrame(frame, 9, out), 0u);
  // Past 31 bits, or with no room for the longer number.
  EXPECT_EQ(zvflac::renumberFrame(good, 0x80000000u, out), 0u);
  Bytes small(good.size());
  EXPECT_EQ(zvflac::renumberFrame(good, 0x800, small), 0u);
}

std::string hex(const std::uint8_t (&digest)[16]) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    text += two;
  }
  return text;
}

std::string md5Of(const std::string& text, std::size_t piece) {
  zvflac::Md5 md5;
  const Bytes bytes = bytesOf(text);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    md5.add({bytes.data() + at, std::min(piece, bytes.size() - at)});
  std::uint8_t digest[16];
  md5.finish(digest);
  return hex(digest);
}

// RFC 1321's test suite, added whole and in pieces of every size that
// crosses the 64-byte blocks differently.
TEST(FlacSignature, Rfc1321SuiteInAnyPieces) {
  const struct {
    std::string text;
    std::string digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{63},
                                    std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
      EXPECT_EQ(md5Of(c.text, piece), c.digest) << '"' << c.text << "\" in pieces of " << piece;
    }
  }
}

}  // namespace
