// The layout of headerless PCM and its decoding into the data format the
// host expects from a reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zvraw {

enum class ByteOrder { Little, Big };

// How the bytes of a raw file are laid out. The defaults are the host's
// defaults for a sound file: 8000 Hz, one channel, 16 bits, no header.
struct RawFormat {
  double samp_freq = 8000.0;
  int num_channel = 1;
  int samp_bit = 16;
  std::int64_t header_bytes = 0;
  ByteOrder order = ByteOrder::Little;
  bool unsigned_8bit = false;
};

// What a "-F" text says: a byte order, or for 8-bit data the signedness.
struct FormatChoice {
  std::optional<ByteOrder> order;
  std::optional<bool> unsigned_8bit;
};

// Reads "little"/"le"/"l", "big"/"be"/"b", "signed"/"s" or
// "unsigned"/"u", in any letter case; nothing for any other text.
std::optional<FormatChoice> parseFormatChoice(std::string_view text) noexcept;

// Bytes one sample takes in the file: 1, 2, 3, 4, 4 or 8.
int fileBytesPerSample(int samp_bit) noexcept;

// Turns count samples read into the start of block into the reader's data
// format in place (int16_t, int32_t or double, each at least as wide as the
// file's sample, so the block is walked from its end).
void decodeInPlace(unsigned char* block, int count, const RawFormat& format) noexcept;

}  // namespace zvraw
